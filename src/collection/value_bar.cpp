// The bar of a value chart.
#include "collection/value_bar.h"

#include <algorithm>
#include <cmath>

namespace quarvel::collection {

std::size_t value_bar_length(float value, float most, int room) {
    if (room <= 0 || !(most > 0) || !std::isfinite(most) || !std::isfinite(value) || !(value > 0))
        return 0;
    const long n = std::lround(static_cast<double>(value) / static_cast<double>(most) * room);
    return n < 0 ? 0 : static_cast<std::size_t>(std::min<long>(n, room));
}

float most_value(const std::vector<float>& values) {
    float most = 0;
    for (float v : values) most = std::isfinite(v) && v > most ? v : most;
    return most;
}

}  // namespace quarvel::collection
