#include "rules/grade_bands.h"

#include "rules/number_reading.h"

namespace quarvel::rules {

int grade_value(std::string_view grade) {
    // Two digits, by far the most common grade, read without the general reader.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (grade.size() == 2 && digit(grade[0]) && digit(grade[1])) {
        return (grade[0] - '0') * 10 + (grade[1] - '0');
    }
    return static_cast<int>(round_half_even(read_number(grade)));
}

}  // namespace quarvel::rules
