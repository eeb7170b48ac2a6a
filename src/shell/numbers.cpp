// Number formatting and reading as the program's screens and printouts show them.
#include "shell/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    if (e >= 7 || e < -2) {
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

std::string fixed2(double value, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s(buf);
    if (s == "-0.00") s = "0.00";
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
