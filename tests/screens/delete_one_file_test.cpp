// Delete One File, run straight through: the selection, the file with its warning and
// the question.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, DeleteOneFile) {
    keys.keys("O");
    look("delete_one_file/01-face-value");
    keys.line("10");
    look("delete_one_file/02-item");
    keys.line("1");
    look("delete_one_file/03-warning");
    keys.line("Y");
    end_look('O', "delete_one_file/04-deleted");
    quit();
    run_whole();
    EXPECT_FALSE(exists("000010A1"));
}

}  // namespace
}  // namespace quarvel::testing
