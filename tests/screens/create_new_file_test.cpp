// Create New File, run straight through, once with records copied from another file and
// once without: each question, the new name and the confirmation.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

// Answers the questions of Create New File in the order they are asked, with a look before an
// answer wherever the screen is to be compared. The whole script is laid down before run_whole,
// and the master file is read only after it. The two tests share one run of picture numbers, so
// the ending here is 16 and the copied one is 15.
TEST_F(ScreenRun, CreateNewFileEmpty) {
    keys.keys("N");
    look("create_new_file/01-copy");
    keys.line("N");
    look("create_new_file/02-denomination");
    keys.line("HALF CENT");
    look("create_new_file/03-variety");
    keys.line("BRAIDED HAIR");
    look("create_new_file/04-face-value");
    keys.line(".5");
    look("create_new_file/05-first-year");
    keys.line("1840");
    look("create_new_file/06-create");
    keys.line("Y");
    end_look('N', "create_new_file/16-created");
    quit();
    run_whole();
    EXPECT_EQ(read_master().size(), 4u);
}

TEST_F(ScreenRun, CreateNewFileCopied) {
    keys.keys("N");
    keys.line("Y");
    look("create_new_file/07-source-face-value");
    keys.line("1");
    look("create_new_file/08-source-item");
    keys.line("1");
    look("create_new_file/09-entire-file");
    // N to the entire file is what brings up the two record questions; the answers 1 and 2 give
    // the range.
    keys.line("N");
    look("create_new_file/10-first-record");
    keys.line("1");
    look("create_new_file/11-last-record");
    keys.line("2");
    look("create_new_file/12-holdings");
    keys.line("N");
    look("create_new_file/13-denomination");
    keys.line("SMALL CENT");
    // No looks for these three answers: the empty run has already looked at the same questions.
    keys.line("FLYING EAGLE");
    keys.line("1");
    keys.line("1856");
    look("create_new_file/14-create");
    keys.line("Y");
    end_look('N', "create_new_file/15-copied");
    quit();
    run_whole();
    EXPECT_EQ(read_master().size(), 4u);
}

}  // namespace
}  // namespace quarvel::testing
