// The checklist's grade bands at their edges, and how a stored grade reads as a number.
#include "rules/grade_bands.h"

#include <gtest/gtest.h>

namespace quarvel::rules {
namespace {

TEST(GradeBands, EdgesOfEveryBand) {
    struct Case {
        int grade, band;
    };
    for (const Case& c :
         {Case{-3, -1}, Case{0, -1}, Case{1, 0}, Case{3, 0}, Case{4, 1}, Case{7, 1}, Case{8, 2},
          Case{11, 2}, Case{12, 3}, Case{19, 3}, Case{20, 4}, Case{39, 4}, Case{40, 5}, Case{49, 5},
          Case{50, 6}, Case{59, 6}, Case{60, 7}, Case{70, 7}, Case{99, 7}}) {
        EXPECT_EQ(grade_band(c.grade), c.band) << c.grade;
    }
}

// Two digits take a shortcut past the general reader; everything else must read as the
// checklist always read it: the number the text begins with, a half to the even neighbour.
TEST(GradeValue, StoredGradeTexts) {
    struct Case {
        const char* grade;
        int value;
    };
    for (const Case& c :
         {Case{"07", 7}, Case{"70", 70}, Case{"99", 99}, Case{"00", 0}, Case{" 5", 5},
          Case{"5 ", 5}, Case{"5A", 5}, Case{"AU", 0}, Case{"  ", 0}, Case{"", 0}, Case{".5", 0},
          Case{"-3", -3}, Case{"1.", 1}, Case{"+4", 4}}) {
        EXPECT_EQ(grade_value(c.grade), c.value) << '"' << c.grade << '"';
    }
    EXPECT_EQ(grade_band_name(grade_value("45")), "EF");
    EXPECT_EQ(grade_band_name(grade_value("00")), "");
}

}  // namespace
}  // namespace quarvel::rules
