// Number formatting and reading as the program's screens and printouts show them.
#include "shell/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "collection/value_report.h"
#include "data/failure.h"
#include "rules/decimal_digits.h"

namespace quarvel::shell {

namespace {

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
    rules::Digits d = rules::round_trip_digits(mag, 7);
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

std::string fixed2(double value, int width) {
    std::string s;
    if (std::isfinite(value)) {
        s = collection::money_text(value);
    } else {
        s = non_finite_text(value);
    }
    if (static_cast<int>(s.size()) > width) return "%" + s;
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::int16_t to_int16(double value) {
    double r = round_half_even(value);
    if (!(r >= -32768.0 && r <= 32767.0)) throw data::Error{data::error::overflow};
    return static_cast<std::int16_t>(r);
}

float to_single(double value) {
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        throw data::Error{data::error::overflow};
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
