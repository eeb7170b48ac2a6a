// Merge Two Files, run straight through: both selections, the confirmation, the new name,
// its variety and the closing screen.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, MergeTwoFiles) {
    keys.keys("T");
    look("merge_two_files/01-first-face-value");
    keys.line("1");
    look("merge_two_files/02-first-item");
    keys.line("1");
    look("merge_two_files/03-second-face-value");
    keys.line("1");
    look("merge_two_files/04-second-item");
    keys.line("2");
    look("merge_two_files/05-confirm");
    keys.line("Y");
    look("merge_two_files/06-create");
    keys.line("Y");
    look("merge_two_files/07-variety");
    keys.line("INDIAN AND WHEAT");
    look("merge_two_files/08-created");
    keys.line("");
    quit();
    run_whole();
    EXPECT_EQ(read_master().size(), 4u);
}

}  // namespace
}  // namespace quarvel::testing
