// Number formatting and reading as the program's screens and printouts show them.
#include "shell/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "data/failure.h"

namespace quarvel::shell {

std::string number_text(long value) {
    std::string s = value < 0 ? "-" : " ";
    s += std::to_string(value < 0 ? -value : value);
    return s;
}

std::string list_form(long value) {
    return number_text(value) + " ";
}

namespace {

// The significant digits and decimal exponent of the shortest decimal (up to 7 digits)
// that reads back as `value`.
void shortest_digits(float value, std::string& digits, int& exponent) {
    char buf[64];
    for (int p = 1; p <= 7; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(value));
        if (p == 7 || std::strtof(buf, nullptr) == value) break;
    }
    // buf is d[.ddd]e[+-]xx
    std::string s(buf);
    std::size_t e = s.find('e');
    exponent = std::atoi(s.c_str() + e + 1);
    digits.clear();
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] >= '0' && s[i] <= '9') digits.push_back(s[i]);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string number_text(float value) {
    std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
    float mag = std::fabs(value);
    if (mag == 0.0f) return " 0";
    if (std::isnan(mag)) return sign + "NaN";
    if (std::isinf(mag)) return sign + "INF";
    std::string digits;
    int e = 0;
    shortest_digits(mag, digits, e);
    std::string out;
    // Plain form while it takes at most 7 digits, leading zeros after the point included;
    // beyond that the exponent form says the same more accurately.
    const bool plain = e >= 0 ? e < 7 : static_cast<int>(digits.size()) - e - 1 <= 7;
    if (!plain) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
        out += eb;
    } else if (e >= 0) {
        std::size_t int_len = static_cast<std::size_t>(e) + 1;
        if (digits.size() <= int_len) {
            out = digits + std::string(int_len - digits.size(), '0');
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    } else {
        out.assign(".").append(static_cast<std::size_t>(-e - 1), '0').append(digits);
    }
    return sign + out;
}

std::string list_form(float value) {
    return number_text(value) + " ";
}

namespace {

// The value with two decimals, a half rounded away from zero. The rounding works on the
// shortest decimal that reads back as the value, so an amount typed as 2.675 shows as 2.68
// although its single-precision form lies just below.
std::string two_decimals(double value) {
    char buf[64];
    if (!std::isfinite(value)) {
        std::snprintf(buf, sizeof buf, "%.2f", value);
        return buf;
    }
    const bool single = static_cast<double>(static_cast<float>(value)) == value;
    const int max_digits = single ? 9 : 17;
    for (int p = 1; p <= max_digits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, std::fabs(value));
        bool exact = single ? std::strtof(buf, nullptr) == static_cast<float>(std::fabs(value))
                            : std::strtod(buf, nullptr) == std::fabs(value);
        if (exact) break;
    }
    // buf is d[.ddd]e[+-]xx: the digits stand for d.ddd x 10^exponent.
    std::string s(buf);
    std::size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] >= '0' && s[i] <= '9') digits.push_back(s[i]);
    }
    // The digits down to hundredths, and the one after them that decides the rounding.
    const int kept = exponent + 3;
    std::string cents;
    bool round_up = false;
    if (kept >= 0) {
        const auto k = static_cast<std::size_t>(kept);
        if (k < digits.size()) {
            cents = digits.substr(0, k);
            round_up = digits[k] >= '5';
        } else {
            cents = digits + std::string(k - digits.size(), '0');
        }
    }
    if (round_up) {
        int i = static_cast<int>(cents.size()) - 1;
        for (; i >= 0 && cents[static_cast<std::size_t>(i)] == '9'; --i) {
            cents[static_cast<std::size_t>(i)] = '0';
        }
        if (i < 0) {
            cents.insert(cents.begin(), '1');
        } else {
            ++cents[static_cast<std::size_t>(i)];
        }
    }
    if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
    const bool zero = cents.find_first_not_of('0') == std::string::npos;
    std::string out = value < 0 && !zero ? "-" : "";
    out.append(cents, 0, cents.size() - 2).append(".").append(cents, cents.size() - 2, 2);
    return out;
}

}  // namespace

std::string fixed2(double value, int width) {
    std::string s = two_decimals(value);
    if (static_cast<int>(s.size()) > width) return "%" + s;
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

double read_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num.push_back(text[i++]);
    bool point = false, any_digit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            num.push_back(c);
            any_digit = true;
        } else if (c == '.' && !point) {
            num.push_back(c);
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0.0;
    return std::strtod(num.c_str(), nullptr);
}

double round_half_even(double value) {
    // nearbyint follows the rounding mode, which the program never changes from nearest-even.
    return std::nearbyint(value);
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

float add_product(float running, std::int16_t quantity, float price) {
    long double sum = static_cast<long double>(running) +
                      static_cast<long double>(quantity) * static_cast<long double>(price);
    return static_cast<float>(sum);
}

}  // namespace quarvel::shell
