// Print File List, run straight through: the destination box and the list on the
// screen, then the screen the printed list leaves.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, PrintFileListOnTheScreen) {
    keys.keys("F");
    look("print_file_list/01-destination");
    keys.keys("\r");
    look("print_file_list/02-listing");
    keys.line("");
    quit();
    run_whole();
}

TEST_F(ScreenRun, PrintFileListOfTwoPages) {
    many_files(25);
    keys.keys("F\r");
    look("print_file_list/04-first-page");
    keys.line("");
    look("print_file_list/05-last-page");
    keys.line("");
    quit();
    run_whole();
}

TEST_F(ScreenRun, PrintFileListOnThePrinter) {
    keys.keys("F\t\r");
    end_look('F', "print_file_list/03-printed");
    quit();
    run_whole();
    EXPECT_EQ(paper().size(), 5u);
}

}  // namespace
}  // namespace quarvel::testing
