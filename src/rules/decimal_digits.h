// The significant digits of a binary real in decimal: the shortest that read back as it, or
// its plain rounding to a number of digits. The screens' list form and the money rounding of
// both front ends are made from them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quarvel::rules {

// A decimal in scientific form: the significant digits d1 d2 ... dn and the exponent of d1,
// so that the number is d1.d2...dn x 10^exponent.
struct Digits {
    std::array<char, 24> d{};
    int n = 0;
    int exponent = 0;
    std::string_view view() const { return {d.data(), static_cast<std::size_t>(n)}; }
};

// The fewest digits, at most `max_digits` (1 to 17), whose plain rounding of the value reads
// back as it; `max_digits` of them when none do. A positive finite value.
Digits round_trip_digits(float value, int max_digits);
Digits round_trip_digits(double value, int max_digits);

}  // namespace quarvel::rules
