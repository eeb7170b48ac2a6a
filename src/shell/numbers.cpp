// Number formatting and reading as the program's screens and printouts show them.
#include "shell/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "data/failure.h"

namespace quarvel::shell {

namespace {

// A decimal in scientific form: the significant digits d1 d2 ... dn and the exponent of d1,
// so that the number is d1.d2...dn x 10^exponent.
struct Digits {
    std::array<char, 24> d{};
    int n = 0;
    int exponent = 0;
    std::string_view view() const { return {d.data(), static_cast<std::size_t>(n)}; }
};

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

// The fewest digits, at most `max_digits`, whose plain rounding of the value reads back as
// it; `max_digits` of them when none do. A positive finite value.
//
// The shortest form that reads back usually is that rounding. It can differ only where the
// neighbours of the value are not evenly spaced (a power of two): there the shortest form may
// lie on the far side, and the rounding needs more digits, so those are tried one by one.
template <typename Real>
Digits round_trip_digits(Real value, int max_digits) {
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

void append_unsigned(std::string& out, unsigned long value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

}  // namespace

std::string number_text(long value) {
    std::string s(1, value < 0 ? '-' : ' ');
    const unsigned long mag =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    append_unsigned(s, mag);
    return s;
}

std::string list_form(long value) {
    std::string s = number_text(value);
    s.push_back(' ');
    return s;
}

namespace {

// Only a damaged file holds these; shown as an overflow, never as a bare "inf" or "nan".
std::string non_finite_text(double value) {
    if (std::isnan(value)) return "%NAN";
    return value < 0 ? "%-INF" : "%INF";
}

}  // namespace

std::string number_text(float value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::string out(1, std::signbit(value) && value != 0.0f ? '-' : ' ');
    const float mag = std::fabs(value);
    if (mag == 0.0f) return " 0";
    Digits d = round_trip_digits(mag, 7);
    while (d.n > 1 && d.d[static_cast<std::size_t>(d.n - 1)] == '0') --d.n;
    const std::string_view digits = d.view();
    const int e = d.exponent;
    // Plain form while it takes at most 7 digits, leading zeros after the point included;
    // beyond that the exponent form says the same more accurately.
    const bool plain = e >= 0 ? e < 7 : d.n - e - 1 <= 7;
    if (!plain) {
        out.push_back(digits[0]);
        if (d.n > 1) out.append(".").append(digits.substr(1));
        out.push_back('E');
        out.push_back(e < 0 ? '-' : '+');
        const int mag_e = e < 0 ? -e : e;
        if (mag_e < 10) out.push_back('0');
        append_unsigned(out, static_cast<unsigned long>(mag_e));
    } else if (e >= 0) {
        const auto int_len = static_cast<std::size_t>(e) + 1;
        if (digits.size() <= int_len) {
            out.append(digits).append(int_len - digits.size(), '0');
        } else {
            out.append(digits.substr(0, int_len)).append(".").append(digits.substr(int_len));
        }
    } else {
        out.append(".").append(static_cast<std::size_t>(-e - 1), '0').append(digits);
    }
    return out;
}

std::string list_form(float value) {
    std::string s = number_text(value);
    s.push_back(' ');
    return s;
}

namespace {

// The value with two decimals, a half rounded away from zero, left in `out`. The rounding
// works on the shortest decimal that reads back as the value, so an amount typed as 2.675
// shows as 2.68 although its single-precision form lies just below.
void two_decimals(double value, std::string& out) {
    const double mag = std::fabs(value);
    const bool single = static_cast<double>(static_cast<float>(value)) == value;
    Digits d;
    if (mag != 0.0) {
        d = single ? round_trip_digits(static_cast<float>(mag), 9) : round_trip_digits(mag, 17);
    } else {
        d.n = 1, d.d[0] = '0';
    }
    // The digits down to hundredths and the digit after them that decides the rounding, with
    // three places in front for a carry and the leading zeros. A double reaches 10^308, so
    // the whole part can have 309 digits.
    std::array<char, 320> buf;
    char* const digits = buf.data() + 3;
    int len = 0;
    bool round_up = false;
    const int kept = d.exponent + 3;
    if (kept >= 0) {
        len = std::min(kept, d.n);
        std::copy_n(d.d.begin(), len, digits);
        if (kept < d.n) {
            round_up = d.d[static_cast<std::size_t>(kept)] >= '5';
        } else {
            std::fill_n(digits + len, kept - len, '0');
            len = kept;
        }
    }
    char* begin = digits;
    if (round_up) {
        int i = len - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i < 0) {
            *--begin = '1';
            ++len;
        } else {
            ++digits[i];
        }
    }
    while (len < 3) {
        *--begin = '0';
        ++len;
    }
    const bool zero = std::all_of(begin, begin + len, [](char c) { return c == '0'; });
    if (value < 0 && !zero) out.push_back('-');
    out.append(begin, static_cast<std::size_t>(len - 2)).append(".").append(begin + len - 2, 2);
}

}  // namespace

std::string fixed2(double value, int width) {
    std::string s;
    if (std::isfinite(value)) {
        two_decimals(value, s);
    } else {
        s = non_finite_text(value);
    }
    if (static_cast<int>(s.size()) > width) return "%" + s;
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::int16_t to_int16(double value) {
    double r = round_half_even(value);
    if (!(r >= -32768.0 && r <= 32767.0)) throw data::Failure{data::error::overflow};
    return static_cast<std::int16_t>(r);
}

float to_single(double value) {
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        throw data::Failure{data::error::overflow};
    }
    return static_cast<float>(value);
}

bool numeric_entry_check(std::string& entry) {
    for (char c : entry) {
        if (!((c >= '0' && c <= '9') || c == '.')) {
            entry.clear();
            return false;
        }
    }
    return !entry.empty();
}

}  // namespace quarvel::shell
