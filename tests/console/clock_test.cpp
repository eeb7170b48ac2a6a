// The menu clock's wait until the second it shows changes, and the date and time texts.
#include "console/clock.h"

#include <gtest/gtest.h>

namespace quarvel::console {
namespace {

TEST(Clock, WaitEndsJustAfterTheHalfSecondWhereTheShownSecondChanges) {
    struct Case {
        long nanoseconds;
        int ms;
    };
    for (Case c : {Case{0, 501}, Case{1, 501}, Case{499'000'000, 2}, Case{499'999'999, 2},
                   Case{500'000'000, 1001}, Case{500'000'001, 1001}, Case{999'999'999, 502},
                   Case{250'400'000, 251}}) {
        EXPECT_EQ(ms_until_shown_second_changes(c.nanoseconds), c.ms) << c.nanoseconds;
    }
}

TEST(Clock, DateAndTimeTexts) {
    const DateTime t{2026, 7, 4, 9, 5, 3};
    EXPECT_EQ(date_text(t), "07-04-2026");
    EXPECT_EQ(time_text(t), "09:05:03");
}

}  // namespace
}  // namespace quarvel::console
