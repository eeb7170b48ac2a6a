// The number rules shared by every screen and printout: list form, the "#####.##"
// templates, the numeric entry check, and (from the rules) number reading and money sums.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/failure.h"
#include "rules/money.h"
#include "rules/number_reading.h"

namespace quarvel::shell {

// List form: a sign position (blank or "-"), the digits, one trailing blank.
std::string list_form(long value);
// A single-precision real in its shortest form of at most 7 significant digits, no
// trailing zeros, no leading zero before the point, exponent form for large and tiny ones.
std::string list_form(float value);
inline std::string list_form(int value) {
    return list_form(static_cast<long>(value));
}
inline std::string list_form(std::int16_t value) {
    return list_form(static_cast<long>(value));
}
// The same without the trailing blank. A real that is not finite reads "%INF", "%-INF" or
// "%NAN", in list form and in the templates alike.
std::string number_text(long value);
std::string number_text(float value);
inline std::string number_text(int value) {
    return number_text(static_cast<long>(value));
}

// "#####.##" is width 8, "######.##" 9, "####.##" 7: two decimals as the value report rounds
// money (collection/value_report.h), right-aligned; a number too wide is printed whole after
// a "%".
std::string fixed2(double value, int width);

// Number reading and halves to even, shared with the command line.
using rules::read_number;
using rules::round_half_even;
// A 16-bit integer from an entry's number; one that does not fit raises error 6.
std::int16_t to_int16(double value);
// A single-precision real from an entry's number; one too large for it (a long run of
// digits) raises error 6 rather than being stored as infinity.
float to_single(double value);

// Empties `entry` at its first character that is neither a digit nor "."; returns
// whether it is still non-empty.
bool numeric_entry_check(std::string& entry);

// Money sums as every report makes them (rules/money.h). A total that is not finite is an
// overflow, error 6: it never reaches a screen or the paper.
inline float add_product(float running, std::int16_t quantity, float price) {
    const float sum = rules::add_product(running, quantity, price);
    if (!std::isfinite(sum)) throw data::Error{data::error::overflow};
    return sum;
}

}  // namespace quarvel::shell
