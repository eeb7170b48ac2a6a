// The extended-precision money sum.
#include "rules/money.h"

namespace quarvel::rules {

float add_product_extended(float running, std::int16_t quantity, float price) {
    // Both factors are widened before multiplying, so the product is exact and only the sum can
    // lose bits.
    long double sum = static_cast<long double>(running) +
                      static_cast<long double>(quantity) * static_cast<long double>(price);
    return static_cast<float>(sum);
}

}  // namespace quarvel::rules
