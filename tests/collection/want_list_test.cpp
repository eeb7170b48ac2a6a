// The want list: grades below the limit compared as two characters, and what is held in no
// quantity.
#include "collection/want_list.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

TEST(WantList, BelowTheLimitAsTextOrHeldInNoQuantity) {
    struct Case {
        const char* grade;
        int quantity;
        const char* limit;
        bool below, needed;
    };
    const Case cases[] = {
        {"12", 1, "20", true, true},
        {"20", 1, "20", false, false},  // the limit itself is not below it
        {"21", 1, "20", false, false},
        {"  ", 1, "01", true, true},  // a blank grade and 00 come before 01
        {"00", 1, "01", true, true},
        {"6A", 1, "60", false, false},  // text, not the number the grade reads as
        {"5 ", 1, "60", true, true},
        {"65", 0, "20", false, true},  // none held: needed whatever the grade
        {"65", -1, "20", false, false},
    };
    for (const Case& c : cases) {
        const data::CoinRecord r = coin("1909", "", c.grade, c.quantity, 1.0f, 1.0f);
        EXPECT_EQ(collection::grade_below(r, c.limit), c.below) << c.grade << " " << c.limit;
        EXPECT_EQ(collection::needed(r, c.limit), c.needed)
            << c.grade << " x" << c.quantity << " " << c.limit;
    }
}

}  // namespace
}  // namespace quarvel::testing
