// Edit coin files, run straight through: the selection, the browser, the pointer and the
// change of one record, then a record added.
#include <gtest/gtest.h>

#include "console/keys.h"
#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

// Scripts one visit to the browser: choose a file, move the pointer down and change the record
// there, then add another record, and leave. Keys and looks are queued in the order the screens
// appear, so a question added or dropped in the program shifts all later answers. Only after
// run_whole is the master file read back.
TEST_F(ScreenRun, EditOneFile) {
    keys.keys("E");
    look("edit_one_file/01-face-value");
    keys.line("1");
    look("edit_one_file/02-item");
    keys.line("1");
    look("edit_one_file/03-page");
    keys.keys("C");
    look("edit_one_file/04-pointer");
    // The down arrow has no character of its own, so it goes in by its scan code.
    keys.extended(console::key::scan_down);
    look("edit_one_file/05-pointer-moved");
    keys.keys("\r");
    look("edit_one_file/06-change-date");
    keys.line("1861");
    look("edit_one_file/07-change-variety");
    keys.line("");
    look("edit_one_file/08-change-grade");
    keys.line("06");
    look("edit_one_file/09-change-quantity");
    keys.line("");
    look("edit_one_file/10-change-cost");
    keys.line("");
    look("edit_one_file/11-change-value");
    keys.line("9.5");
    look("edit_one_file/12-changed");
    keys.keys("A");
    look("edit_one_file/13-add-date");
    keys.line("1865");
    look("edit_one_file/14-add-variety");
    keys.line("SHIELD");
    look("edit_one_file/15-add-grade");
    keys.line("30");
    look("edit_one_file/16-add-quantity");
    keys.line("1");
    look("edit_one_file/17-add-cost");
    keys.line("2");
    look("edit_one_file/18-add-value");
    keys.line("3");
    look("edit_one_file/19-add-next");
    // An empty date at the next record ends the adding.
    keys.line("");
    look("edit_one_file/20-after-adding");
    keys.keys("\r");
    quit();
    run_whole();
    // The count bears on the added record; the changed fields show only in the looks.
    EXPECT_EQ(read_master().at(0).record_count, 4);
}

}  // namespace
}  // namespace quarvel::testing
