// Report Value, run straight through: its menu, then the whole collection, a single set
// and a denomination on the screen, each with its destination box and listing.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, ReportValue) {
    keys.keys("R");
    look("report_value/01-menu");
    keys.keys("W");
    look("report_value/02-whole-destination");
    keys.keys("\r");
    look("report_value/03-whole-listing");
    keys.line("");  // the whole collection ends at the main menu
    keys.keys("RS");
    look("report_value/04-set-face-value");
    keys.line("1");
    look("report_value/05-set-item");
    keys.line("1");
    look("report_value/06-set-destination");
    keys.keys("\r");
    look("report_value/07-set-listing");
    keys.line("");
    keys.keys("D");
    look("report_value/08-denomination");
    keys.line("1");
    look("report_value/09-denomination-destination");
    keys.keys("\r");
    look("report_value/10-denomination-listing");
    keys.line("");
    look("report_value/11-menu-again");
    keys.keys("\r");
    quit();
    run_whole();
}

}  // namespace
}  // namespace quarvel::testing

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, ReportValueOfTwoPages) {
    many_files(25);
    keys.keys("RW\r");
    look("report_value/12-whole-first-page");
    keys.line("");
    look("report_value/13-whole-last-page");
    keys.line("");
    quit();
    run_whole();
}

}  // namespace
}  // namespace quarvel::testing
