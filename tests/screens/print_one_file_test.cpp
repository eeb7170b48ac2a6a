// Print coin files, run straight through: the selection, the destination box, the record
// browser's pages, and the printed listing's progress screen.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, PrintOneFileOnTheScreen) {
    keys.keys("P");
    look("print_one_file/01-face-value");
    keys.line("1");
    look("print_one_file/02-item");
    keys.line("2");
    look("print_one_file/03-destination");
    keys.keys("\r");
    look("print_one_file/04-first-page");
    keys.keys("\r");
    look("print_one_file/05-last-page");
    keys.keys("\r");
    quit();
    run_whole();
}

TEST_F(ScreenRun, PrintOneFileOnThePrinter) {
    keys.keys("P");
    keys.line("1");
    keys.line("2");
    keys.keys("\t\r");
    end_look('P', "print_one_file/06-printed");
    quit();
    run_whole();
    EXPECT_EQ(paper().size(), 66u);
}

}  // namespace
}  // namespace quarvel::testing
