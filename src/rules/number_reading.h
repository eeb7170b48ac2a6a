// Number reading as every entry and stored grade is read: the number a text begins with.
#pragma once

#include <string_view>

namespace quarvel::rules {

// Skips leading blanks, then reads a sign, digits and at most one point, stopping at the
// first character that cannot continue the number; no digits reads as 0.
double read_number(std::string_view text);
// Nearest integer, a half going to the even neighbour.
double round_half_even(double value);

}  // namespace quarvel::rules
