// The checklist's grade bands at their edges.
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

}  // namespace
}  // namespace quarvel::rules
