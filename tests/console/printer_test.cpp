// The printer's column rules and jobs: the same rules as the screen, on 80-column lines.
#include "console/printer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "console/console.h"
#include "support/memory_printer.h"

namespace quarvel::console {
namespace {

class PrinterTest : public ::testing::Test {
  protected:
    MemoryPrinterSink paper;
    Printer printer{memory_printer(paper)};
};

TEST_F(PrinterTest, ColumnAlreadyPassedContinuesOnTheNextLine) {
    printer.tab(10);
    printer.print("DATE");
    printer.tab(14);  // exactly where the line stands: stays
    printer.print("X");
    printer.tab(12);  // passed: next line, same column
    printer.print("Y");
    printer.newline();
    ASSERT_EQ(paper.lines.size(), 2u);
    EXPECT_EQ(paper.lines[0], "         DATEX");
    EXPECT_EQ(paper.lines[1], "           Y");
}

TEST_F(PrinterTest, ColumnPassedByOneStartsANewLine) {
    printer.print("ABCDEFGHIJ");  // the next character would go to column 11
    printer.tab(10);
    printer.print("X");
    printer.tab(11);  // exactly where the line stands
    printer.print("Y");
    printer.newline();
    ASSERT_EQ(paper.lines.size(), 2u);
    EXPECT_EQ(paper.lines[0], "ABCDEFGHIJ");
    EXPECT_EQ(paper.lines[1], "         XY");
}

TEST_F(PrinterTest, EightyCharactersMakeOneLine) {
    printer.print(std::string(80, 'a'));
    printer.newline();
    printer.print(std::string(81, 'b'));
    printer.newline();
    printer.print(std::string(80, 'c'));
    printer.tab(5);  // a full line has passed every column
    printer.print("d");
    printer.newline();
    ASSERT_EQ(paper.lines.size(), 5u);
    EXPECT_EQ(paper.lines[0], std::string(80, 'a'));
    EXPECT_EQ(paper.lines[1], std::string(80, 'b'));
    EXPECT_EQ(paper.lines[2], "b");
    EXPECT_EQ(paper.lines[3], std::string(80, 'c'));
    EXPECT_EQ(paper.lines[4], "    d");
}

TEST_F(PrinterTest, NoControlCodesReachThePaper) {
    printer.print(
        std::string("A\fB\x1b"
                    "C\0D",
                    7));
    printer.newline();
    printer.blank_lines(2);
    ASSERT_EQ(paper.lines.size(), 3u);
    EXPECT_EQ(paper.lines[0], "A B C D");
    EXPECT_EQ(paper.lines[1], "");
    EXPECT_EQ(paper.lines[2], "");
}

TEST_F(PrinterTest, EndingAJobFinishesItsLastLine) {
    printer.print("TOTAL");
    printer.end_job();
    ASSERT_EQ(paper.lines.size(), 1u);
    EXPECT_EQ(paper.lines[0], "TOTAL");
    EXPECT_EQ(paper.jobs_ended, 1);
    // A job that printed nothing sends nothing.
    printer.end_job();
    EXPECT_EQ(paper.jobs_ended, 1);
}

TEST_F(PrinterTest, AFailingPrinterRaisesItsErrnoAndAnAbandonedJobWritesNoMore) {
    paper.fail_after = 1;
    paper.fail_errno = EPIPE;
    printer.print("ONE");
    printer.newline();
    printer.print("TWO");
    try {
        printer.newline();
        ADD_FAILURE();
    } catch (const DeviceFailure& d) {
        EXPECT_EQ(d.errno_value, EPIPE);
    }
    printer.print("HALF");
    printer.abandon_job();
    paper.fail_after = -1;
    printer.end_job();
    EXPECT_EQ(paper.lines, std::vector<std::string>{"ONE"});
}

}  // namespace
}  // namespace quarvel::console
