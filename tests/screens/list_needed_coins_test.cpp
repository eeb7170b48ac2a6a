// List Needed Coins, run straight through: the selection, the grade limit, the
// destination box and the listing on the screen; then the printed list's end.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, ListNeededCoinsOnTheScreen) {
    keys.keys("L");
    look("list_needed_coins/01-face-value");
    keys.line("1");
    look("list_needed_coins/02-item");
    keys.line("2");
    look("list_needed_coins/03-grade");
    keys.line("13");  // every one of the twenty: two pages
    look("list_needed_coins/04-destination");
    keys.keys("\r");
    look("list_needed_coins/05-first-page");
    keys.line("");
    look("list_needed_coins/06-last-page");
    keys.line("");
    quit();
    run_whole();
}

TEST_F(ScreenRun, ListNeededCoinsOnThePrinter) {
    keys.keys("L");
    keys.line("1");
    keys.line("1");
    keys.line("10");
    keys.keys("\t\r");
    end_look('L', "list_needed_coins/07-printed");
    quit();
    run_whole();
    EXPECT_EQ(paper().size(), 66u);
}

}  // namespace
}  // namespace quarvel::testing
