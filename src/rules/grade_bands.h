// The grade bands of the checklist: a numeric grade from 1 to 70 falls in one of eight
// columns, AG, G, VG, F, VF, EF, AU and MS.
#pragma once

#include <array>
#include <cstddef>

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

}  // namespace quarvel::rules
