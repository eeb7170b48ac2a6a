// Print Checklist, run straight through: the selection, the grade limit, the box that
// offers only the printer, and the screen it leaves.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, PrintChecklist) {
    keys.keys("C");
    look("print_checklist/01-face-value");
    keys.line("10");
    look("print_checklist/02-item");
    keys.line("1");
    look("print_checklist/03-grade");
    keys.line("71");
    look("print_checklist/04-printer-only");
    keys.keys("\r");
    end_look('C', "print_checklist/05-printed");
    quit();
    run_whole();
    EXPECT_EQ(paper().size(), 66u);
}

}  // namespace
}  // namespace quarvel::testing
