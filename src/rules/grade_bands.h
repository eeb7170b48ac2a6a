// The grade bands of the checklist: a numeric grade from 1 to 70 falls in one of eight
// columns, AG, G, VG, F, VF, EF, AU and MS.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quarvel::rules {

inline constexpr std::size_t grade_band_count = 8;
// The lowest grade of each band after the first.
inline constexpr std::array<int, grade_band_count - 1> grade_band_starts{4, 8, 12, 20, 40, 50, 60};

// The band (0 to 7) of a numeric grade; -1 for a grade below 1, which has none.
constexpr int grade_band(int grade) {
    if (grade < 1) return -1;
    int band = 0;
    while (band < static_cast<int>(grade_band_starts.size()) &&
           grade >= grade_band_starts[static_cast<std::size_t>(band)]) {
        ++band;
    }
    return band;
}

inline constexpr std::array<std::string_view, grade_band_count> grade_band_names{
    "AG", "G", "VG", "F", "VF", "EF", "AU", "MS"};

// The band's name of a numeric grade; empty for a grade below 1.
constexpr std::string_view grade_band_name(int grade) {
    const int band = grade_band(grade);
    return band < 0 ? std::string_view{} : grade_band_names[static_cast<std::size_t>(band)];
}

// The numeric value of a stored two-character grade as the checklist takes it: the number
// its text begins with, to the nearest integer (a half to the even one); blanks or letters
// count as 0.
int grade_value(std::string_view grade);

}  // namespace quarvel::rules
