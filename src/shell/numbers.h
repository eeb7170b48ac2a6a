// The number rules shared by every screen and printout: list form, the "#####.##"
// templates, number reading, halves to even, the numeric entry check and money sums.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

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

// "#####.##" is width 8, "######.##" 9, "####.##" 7: two decimals (a half away from zero),
// right-aligned; a number too wide is printed whole after a "%".
std::string fixed2(double value, int width);

// Skips leading blanks, then reads a sign, digits and at most one point, stopping at the
// first character that cannot continue the number; no digits reads as 0.
double read_number(std::string_view text);
// Nearest integer, a half going to the even neighbour.
double round_half_even(double value);
// A 16-bit integer from an entry's number; one that does not fit raises error 6.
std::int16_t to_int16(double value);
// A single-precision real from an entry's number; one too large for it (a long run of
// digits) raises error 6 rather than being stored as infinity.
float to_single(double value);

// Empties `entry` at its first character that is neither a digit nor "."; returns
// whether it is still non-empty.
bool numeric_entry_check(std::string& entry);

// running + quantity x price formed in extended precision, rounded to single precision. A
// result that is not finite is an overflow, error 6: it never reaches a screen or the paper.
float add_product_extended(float running, std::int16_t quantity, float price);

// The same result, faster:
// The product of a 16-bit quantity and a 24-bit price is exact in a double, so the double
// sum is the exact sum rounded once. Rounded on to single precision it gives what the
// extended sum gives, unless it lies exactly halfway between two single-precision totals:
// only then can the bits the double dropped decide the tie, and only then (and outside the
// normal range of a float) is the sum formed in extended precision. Inline, as the value
// report calls it twice for each of a million records.
inline float add_product(float running, std::int16_t quantity, float price) {
    const double sum =
        static_cast<double>(running) + static_cast<double>(quantity) * static_cast<double>(price);
    const auto bits = std::bit_cast<std::uint64_t>(sum);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    constexpr std::uint64_t below_single = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
    // From 2^127 on the rounding may reach infinity, which the extended form refuses.
    if ((exponent >= -126 && exponent <= 126 && (bits & below_single) != halfway) || sum == 0.0) {
        return static_cast<float>(sum);
    }
    return add_product_extended(running, quantity, price);
}

}  // namespace quarvel::shell
