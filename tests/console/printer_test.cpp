// The printer's column rules and jobs: the same rules as the screen, on 80-column lines.
#include "console/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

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

// A printer command in a scratch folder that holds its log.
class CommandPrinterTest : public ::testing::Test {
  protected:
    CommandPrinterTest() {
        dir = std::filesystem::temp_directory_path() /
              ("quarvel-printer-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directory(dir);
    }
    ~CommandPrinterTest() override { std::filesystem::remove_all(dir); }
    std::string file(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Prints `lines` numbered lines through `command`; true when the job ended well.
    bool print_through(const std::string& command, int lines) {
        Printer printer([&] { return command_printer(command, (dir / "PRINTER.LOG").string()); });
        try {
            for (int i = 1; i <= lines; ++i) {
                printer.print("LINE " + std::to_string(i) + std::string(60, '.'));
                printer.newline();
            }
            printer.end_job();
            return true;
        } catch (const DeviceFailure& d) {
            EXPECT_TRUE(d.device_fault) << "errno " << d.errno_value;
            printer.abandon_job();
            return false;
        }
    }
    std::filesystem::path dir;
};

TEST_F(CommandPrinterTest, ACommandThatFailsIsADeviceFaultAndSaysWhyInTheLog) {
    struct Case {
        std::string command;
        int lines;
        bool prints;
        std::string log_holds;
    };
    const std::vector<Case> cases = {
        {"cat >/dev/null", 3, true, ""},
        {"false", 3, false, "'false' ended with status 1"},
        {"exit 3", 3, false, "ended with status 3"},
        {"quarvel-no-such-command", 3, false, "not found"},
        {"kill -9 $$", 3, false, "ended by signal 9"},
        // Stops reading with most of a long job unsent: without SIGPIPE ignored this would
        // end the test program.
        {"head -c 10 >/dev/null", 5000, false, "stopped reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove(dir / "PRINTER.LOG");
        EXPECT_EQ(print_through(c.command, c.lines), c.prints);
        if (!c.log_holds.empty()) {
            EXPECT_NE(file("PRINTER.LOG").find(c.log_holds), std::string::npos)
                << file("PRINTER.LOG");
        }
    }
}

TEST_F(CommandPrinterTest, TheCommandsOutputStaysOffTheTerminal) {
    const std::string out = (dir / "out.txt").string();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool printed =
        print_through("echo request id is 42; echo complaint >&2; cat >'" + out + "'", 2);
    const std::string seen =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(file("out.txt"),
              "LINE 1" + std::string(60, '.') + "\nLINE 2" + std::string(60, '.') + "\n");
    EXPECT_EQ(file("PRINTER.LOG"), "complaint\n");
}

}  // namespace
}  // namespace quarvel::console
