// The spine, run straight through: the main menu, the quit box and the screen the program
// ends on, the start-up dialogue of a missing master file, and the error trap.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

TEST_F(ScreenRun, MainMenuAndQuitBox) {
    look("main_menu/01-menu");
    keys.keys("Q");
    look("quit_box/01-box");
    keys.keys("\r");  // CONTINUE
    look("main_menu/02-menu-again");
    keys.keys("Q\t\r");
    run_whole();
    expect_screen("quit_box/02-ended");
}

TEST_F(ScreenRun, StartUpWithoutMasterFile) {
    write_bytes(data::master_file_name, "");
    look("startup/01-missing-master");
    keys.line("1");
    look("startup/02-asked-again");
    keys.line("2");
    run_whole();
    expect_screen("startup/03-ended");
}

TEST_F(ScreenRun, ErrorTrap) {
    // Drive A's folder is missing: the drive is not ready.
    keys.keys("A\r\r");
    keys.line("10");
    keys.line("1");
    keys.line("");
    look("error_trap/01-trap");
    keys.line("");
    look("error_trap/02-menu");
    quit();
    run_whole();
}

}  // namespace
}  // namespace quarvel::testing
