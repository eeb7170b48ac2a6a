// Sort One File and Sort Master File, run straight through: the selection, the choice
// of order and the screens each sort leaves.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, SortOneFile) {
    keys.keys("S");
    look("sort_one_file/01-face-value");
    keys.line("1");
    look("sort_one_file/02-item");
    keys.line("1");
    look("sort_one_file/03-order");
    keys.keys("V");
    end_look('S', "sort_one_file/04-sorted");
    quit();
    run_whole();
    EXPECT_EQ(read_coins("000001A1").at(1).variety.trimmed(), "BRONZE L");
}

TEST_F(ScreenRun, SortMasterFile) {
    keys.keys("M");
    end_look('M', "sort_master_file/01-sorted");
    quit();
    run_whole();
    EXPECT_EQ(read_master().at(2).denomination.trimmed(), "DIME");
}

}  // namespace
}  // namespace quarvel::testing
