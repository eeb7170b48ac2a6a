// Number reading and rounding.
#include "rules/number_reading.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quarvel::rules {

double read_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool point = false, any_digit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            any_digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0.0;
    // from_chars takes no "+"; a "+" reads as no sign at all.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    const char* last = text.data() + i;
    double value = 0.0;
    const auto r = std::from_chars(first, last, value);
    if (r.ec == std::errc{}) return value;
    // Too large or too small for a double: infinity or zero, as the C library gives them.
    return std::strtod(std::string(first, last).c_str(), nullptr);
}

double round_half_even(double value) {
    // nearbyint follows the rounding mode, which the program never changes from nearest-even.
    return std::nearbyint(value);
}

}  // namespace quarvel::rules
