// The printer's column rules and jobs: the same rules as the screen, on 80-column lines.
#include "console/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "console/console.h"
#include "data/file_system.h"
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

// A printer command in a scratch folder; what it says is kept as the log would get it.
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
    std::string said() const {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }
    Printer::SinkFactory sinks(const std::string& command, Charset charset = Charset::utf8) {
        return [this, command, charset] {
            return command_printer(command, charset,
                                   [this](std::string_view m) { messages.emplace_back(m); });
        };
    }
    // Prints `lines` numbered lines through `command`; true when the job ended well.
    bool print_through(const std::string& command, int lines) {
        Printer printer(sinks(command));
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
    std::vector<std::string> messages;
};

TEST_F(CommandPrinterTest, ACommandThatFailsIsADeviceFaultAndSaysWhy) {
    struct Case {
        std::string command;
        int lines;
        bool prints;
        std::string said;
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
        // Stops reading a job the pipe holds whole and still ends with 0: the lines left in
        // the pipe were never printed.
        {"true", 3, false, "stopped reading"},
        {"exec sleep 0.3", 3, false, "stopped reading"},
        {"exec 0<&-; sleep 0.2", 3, false, "stopped reading"},
        // The shell ends at once but leaves a reader behind that takes the whole job later.
        {"exec 3<&0; { sleep 0.2; cat <&3 >/dev/null; } &", 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        messages.clear();
        EXPECT_EQ(print_through(c.command, c.lines), c.prints);
        if (c.said.empty()) {
            EXPECT_EQ(said(), "");
        } else {
            EXPECT_NE(said().find(c.said), std::string::npos) << said();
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
    EXPECT_EQ(messages, std::vector<std::string>{"complaint"});
}

// A command that writes more to its standard error than a pipe holds, before and while it
// reads: the program must read its messages as it writes the job, or both wait for ever.
TEST_F(CommandPrinterTest, ATalkativeCommandNeitherBlocksTheJobNorFloodsTheLog) {
    const std::string out = (dir / "out.txt").string();
    EXPECT_TRUE(
        print_through("i=0; while [ $i -lt 3000 ]; do echo \"warning $i of a chatty filter\" >&2; "
                      "i=$((i+1)); done; cat >'" +
                          out + "'; echo last words >&2",
                      3000));
    const std::string printed = file("out.txt");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3000);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "warning 0 of a chatty filter");
    // 64 KiB of what it said is kept, and a line of the program's own says the rest was
    // dropped.
    std::size_t kept = 0;
    int own = 0;
    for (const std::string& m : messages) {
        if (m.starts_with("quarvel: printer command ")) {
            ++own;
            EXPECT_NE(m.find("said more than the log keeps"), std::string::npos) << m;
        } else {
            kept += m.size() + 1;
        }
    }
    EXPECT_EQ(own, 1);
    EXPECT_LE(kept, (1u << 16) + 1);  // the cut line counted with a newline it lacks
    EXPECT_GT(kept, (1u << 16) - 100);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "last words"), 0);
}

// What reaches the paper: UTF-8 unless the stored bytes are asked for.
TEST(PaperText, CodePage437BecomesUtf8UnlessTheStoredBytesAreAskedFor) {
    struct Case {
        std::string setting;
        Charset charset;
    };
    for (const Case& c : std::vector<Case>{{"", Charset::utf8},
                                           {"utf-8", Charset::utf8},
                                           {"cp437", Charset::cp437},
                                           {"CP437", Charset::cp437},
                                           {"cp4370", Charset::utf8}}) {
        EXPECT_EQ(charset_from_setting(c.setting), c.charset) << c.setting;
    }
    // E-acute, one half, N-tilde, degree, the house glyph, a box corner.
    const std::string stored = "\x90 \xAB \xA5 \xF8 \x7F \xC9 A~";
    EXPECT_EQ(paper_text(stored, Charset::utf8), "É ½ Ñ ° ⌂ ╔ A~");
    EXPECT_EQ(paper_text(stored, Charset::cp437), stored);
}

// A file the test opened for appending, as the shell hands it over.
class DescriptorPrinterTest : public CommandPrinterTest {
  protected:
    int open_file(const std::string& name) {
        auto fs = data::make_posix_file_system();
        return fs->open_append((dir / name).string(), {});
    }
};

TEST_F(DescriptorPrinterTest, ColumnsCountCharactersAndEachPushReachesTheFile) {
    Printer printer([this] { return descriptor_printer(open_file("paper.txt"), Charset::utf8); });
    // 81 shaded blocks: one full line of 80 characters (240 bytes of UTF-8) and one more.
    printer.print(std::string(81, '\xB0'));
    printer.newline();
    printer.push();
    EXPECT_EQ(
        file("paper.txt"), std::string() + [] {
            std::string line;
            for (int i = 0; i < 80; ++i) line += "░";
            return line;
        }() + "\n░\n");
    printer.print("TOTAL \xAB");
    printer.newline();
    printer.push();
    EXPECT_NE(file("paper.txt").find("TOTAL ½\n"), std::string::npos);
    printer.print("HALF");
    printer.push();  // a half-printed line waits for its end
    EXPECT_EQ(file("paper.txt").find("HALF"), std::string::npos);
    printer.end_job();
    EXPECT_NE(file("paper.txt").find("HALF\n"), std::string::npos);
}

TEST_F(CommandPrinterTest, APushHandsTheLinesToTheCommandBeforeTheJobEnds) {
    const std::string out = (dir / "out.txt").string();
    Printer printer(sinks("cat >'" + out + "'", Charset::cp437));
    printer.print("VALUE \xAB");
    printer.newline();
    printer.push();
    std::string got;
    for (int i = 0; i < 500 && got.empty(); ++i) {  // up to 10 s on a loaded machine
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = file("out.txt");
    }
    EXPECT_EQ(got, "VALUE \xAB\n");
    printer.end_job();
}

}  // namespace
}  // namespace quarvel::console
