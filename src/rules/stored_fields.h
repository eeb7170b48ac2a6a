// What a stored field may hold, as the screens store it: the widths of the text fields and
// the grade's rule. The screens, import and the collection check read these, so a record
// one of them accepts is one the others can show, store and round-trip.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::rules {

// Characters (code page 437 bytes) each text field holds.
inline constexpr std::size_t date_width = 8, variety_width = 20, grade_width = 2,
                             denomination_width = 20, series_width = 30, first_year_width = 4,
                             file_name_width = 8;

// The highest grade there is: Change Coin Data refuses a higher number.
inline constexpr int top_grade = 70;

// A grade as Add Entries takes it: nothing (stored as two blanks) or any two characters.
constexpr bool is_grade_entry(std::string_view entry) {
    return entry.empty() || entry.size() == grade_width;
}

// A stored grade the screens' own number rule gives: no grade (two blanks, or the zero
// bytes of a record read past its file's end) or "01" to "70". Anything else can be stored
// by Add Entries but is unusual.
bool is_usual_grade(std::string_view stored);

// A byte below 32 or 127 in a text: a terminal would act on it rather than show it.
bool holds_control_byte(std::string_view bytes);

}  // namespace quarvel::rules
