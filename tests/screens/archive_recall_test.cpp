// Archive/Recall File, run straight through: a file archived to drive A, then recalled
// from it, each with its boxes, questions and listing.
#include <gtest/gtest.h>

#include "screens/screen_run.h"

namespace quarvel::testing {
namespace {

class ArchiveRun : public ScreenRun {
  protected:
    ArchiveRun() { std::filesystem::create_directory(dir / "A"); }
};

TEST_F(ArchiveRun, Archive) {
    keys.keys("A");
    look("archive/01-task");
    keys.keys("\r");
    look("archive/02-drive");
    keys.keys("\r");
    look("archive/03-face-value");
    keys.line("10");
    look("archive/04-item");
    keys.line("1");
    look("archive/05-diskette");
    keys.line("");
    end_look('A', "archive/06-archived");
    quit();
    run_whole();
    EXPECT_EQ(read_master().size(), 2u);
    EXPECT_TRUE(exists("A/000010A1.NDX"));
}

TEST_F(ArchiveRun, Recall) {
    keys.keys("A\r\r");
    keys.line("10");
    keys.line("1");
    keys.line("");
    end_look('A', "");

    keys.keys("A");
    look("recall/01-task");
    keys.keys("\t\r");
    look("recall/02-drive");
    keys.keys("\r");
    look("recall/03-diskette");
    keys.line("");
    look("recall/04-listing");
    keys.line("1");
    look("recall/05-confirm");
    keys.line("Y");
    end_look('A', "recall/06-recalled");
    quit();
    run_whole();
    EXPECT_EQ(read_master().size(), 3u);
}

}  // namespace
}  // namespace quarvel::testing
