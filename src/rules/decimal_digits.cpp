// Decimal digits of binary reals, from std::to_chars.
#include "rules/decimal_digits.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace quarvel::rules {
namespace {

// Reads what to_chars writes in scientific form: d[.ddd]e+xx.
void parse_scientific(const char* first, const char* last, Digits& out) {
    out.n = 0;
    const char* p = first;
    for (; p < last && *p != 'e'; ++p) {
        if (*p != '.') out.d[static_cast<std::size_t>(out.n++)] = *p;
    }
    ++p;  // 'e'
    const bool negative = *p == '-';
    ++p;
    int e = 0;
    std::from_chars(p, last, e);
    out.exponent = negative ? -e : e;
}

// The value rounded to `precision` + 1 significant digits (ties to even on the exact binary
// value), or in its shortest form that reads back when `precision` is negative.
template <typename Real>
Digits scientific(Real value, int precision) {
    char buf[64];
    const auto r =
        precision < 0
            ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    Digits out;
    parse_scientific(buf, r.ptr, out);
    return out;
}

template <typename Real>
bool reads_back(const Digits& digits, Real value) {
    char buf[64];
    char* p = buf;
    *p++ = digits.d[0];
    if (digits.n > 1) {
        *p++ = '.';
        for (int i = 1; i < digits.n; ++i) *p++ = digits.d[static_cast<std::size_t>(i)];
    }
    std::snprintf(p, static_cast<std::size_t>(buf + sizeof buf - p), "e%d", digits.exponent);
    if constexpr (std::is_same_v<Real, float>) {
        return std::strtof(buf, nullptr) == value;
    } else {
        return std::strtod(buf, nullptr) == value;
    }
}

// The shortest form that reads back usually is that rounding. It can differ only where the
// neighbours of the value are not evenly spaced (a power of two): there the shortest form may
// lie on the far side, and the rounding needs more digits, so those are tried one by one.
template <typename Real>
Digits round_trip(Real value, int max_digits) {
    const Digits shortest = scientific(value, -1);
    if (shortest.n > max_digits) return scientific(value, max_digits - 1);
    for (int n = shortest.n; n <= max_digits; ++n) {
        Digits rounded = scientific(value, n - 1);
        if (n == shortest.n && rounded.view() == shortest.view() &&
            rounded.exponent == shortest.exponent) {
            return rounded;
        }
        if (n == max_digits || reads_back(rounded, value)) return rounded;
    }
    return shortest;  // not reached: the loop returns at max_digits
}

}  // namespace

Digits round_trip_digits(float value, int max_digits) {
    return round_trip(value, max_digits);
}

Digits round_trip_digits(double value, int max_digits) {
    return round_trip(value, max_digits);
}

}  // namespace quarvel::rules
