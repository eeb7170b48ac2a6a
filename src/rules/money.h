// Money sums: quantity x price added to a running single-precision total, as every
// report and the command line's totals make them, so they agree to the cent.
#pragma once

#include <bit>
#include <cstdint>

namespace quarvel::rules {

// running + quantity x price formed in extended precision, rounded to single precision.
float add_product_extended(float running, std::int16_t quantity, float price);

// The same result, faster:
// The product of a 16-bit quantity and a 24-bit price is exact in a double, so the double
// sum is the exact sum rounded once. Rounded on to single precision it gives what the
// extended sum gives, unless it lies exactly halfway between two single-precision totals:
// only then can the bits the double dropped decide the tie, and only then (and outside the
// normal range of a float) is the sum formed in extended precision. Inline, as the value
// report calls it twice for each of a million records.
inline float add_product(float running, std::int16_t quantity, float price) {
    const double sum =
        static_cast<double>(running) + static_cast<double>(quantity) * static_cast<double>(price);
    const auto bits = std::bit_cast<std::uint64_t>(sum);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    constexpr std::uint64_t below_single = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
    if ((exponent >= -126 && exponent <= 127 && (bits & below_single) != halfway) || sum == 0.0) {
        return static_cast<float>(sum);
    }
    return add_product_extended(running, quantity, price);
}

}  // namespace quarvel::rules
