// Edit File Description, run straight through: the selection, the warning, each field
// kept or changed, and the confirmation.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, EditFileDescription) {
    keys.keys("D");
    look("edit_file_description/01-face-value");
    keys.line("10");
    look("edit_file_description/02-item");
    keys.line("1");
    look("edit_file_description/03-warning");
    keys.line("YES");
    look("edit_file_description/04-count");
    keys.line("");
    look("edit_file_description/05-denomination");
    keys.line("");
    look("edit_file_description/06-variety");
    keys.line("WINGED LIBERTY");
    look("edit_file_description/07-face-value");
    keys.line("");
    look("edit_file_description/08-first-year");
    keys.line("");
    look("edit_file_description/09-file-name");
    keys.line("");
    look("edit_file_description/10-correct");
    keys.line("Y");
    end_look('D', "edit_file_description/11-saved");
    quit();
    run_whole();
    EXPECT_EQ(read_master().at(2).variety.trimmed(), "WINGED LIBERTY");
}

}  // namespace
}  // namespace quarvel::testing
