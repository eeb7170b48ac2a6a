// Where printed lines go: the default printer file only ever as a regular file of its own,
// a path the user set as it stands, each job appended as UTF-8 or as stored.
#include "shell/printer_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "shell/session.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class PrinterSetupTest : public SessionTest {
  protected:
    // Prints one line with the settings; the error number it met, 0 when none.
    int print_line(const shell::Settings& settings, std::string_view text = "COIN \x90") {
        shell::Log no_log;
        console::Printer paper(shell::printer_sinks(fs, settings, no_log));
        try {
            paper.print(text);
            paper.newline();
            paper.end_job();
        } catch (const data::Error& f) {
            paper.abandon_job();
            return f.number;
        } catch (const console::DeviceFailure& d) {
            paper.abandon_job();
            return data::error_number_for_errno(d.errno_value);
        }
        return 0;
    }
    static shell::Settings printing_to(std::string setting) {
        shell::Settings settings;
        settings.printer = std::move(setting);
        return settings;
    }
};

// A planted link must never make printing append to the file it points to (a start-up
// script, say); nor may anything else that is not a plain file stand in for the paper.
TEST_F(PrinterSetupTest, TheDefaultPrinterFileIsOnlyEverARegularFileOfItsOwn) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        int error;
    };
    const std::vector<Case> cases = {
        {"missing", [] {}, 0},
        {"a file", [this] { write_bytes("PRINTER.TXT", "EARLIER\n"); }, 0},
        {"a link to a file",
         [this] { std::filesystem::create_symlink(dir / "bashrc", dir / "PRINTER.TXT"); }, 75},
        {"a dangling link",
         [this] { std::filesystem::create_symlink(dir / "nowhere", dir / "PRINTER.TXT"); }, 75},
        {"a folder", [this] { std::filesystem::create_directory(dir / "PRINTER.TXT"); }, 75},
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo((dir / "PRINTER.TXT").c_str(), 0644), 0); }, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("bashrc", "export PATH\n");
        c.plant();
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(print_line({}), c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
        EXPECT_EQ(read_bytes("bashrc"), "export PATH\n");
        EXPECT_FALSE(exists("nowhere"));
        if (c.error == 0) {
            const std::string before = std::string(c.what) == "a file" ? "EARLIER\n" : "";
            EXPECT_EQ(read_bytes("PRINTER.TXT"), before + "COIN É\n");
        }
        std::filesystem::remove_all(dir / "PRINTER.TXT");
    }
}

TEST_F(PrinterSetupTest, APathTheUserSetIsTakenAsItStands) {
    write_bytes("paper.txt", "");
    std::filesystem::create_symlink(dir / "paper.txt", dir / "link.txt");
    EXPECT_EQ(print_line(printing_to((dir / "link.txt").string())), 0);
    EXPECT_EQ(read_bytes("paper.txt"), "COIN É\n");

    // A printer that takes the PC character set gets the stored bytes.
    shell::Settings stored = printing_to((dir / "paper.txt").string());
    stored.printer_charset = console::Charset::cp437;
    EXPECT_EQ(print_line(stored), 0);
    EXPECT_EQ(read_bytes("paper.txt"), "COIN É\nCOIN \x90\n");

    // A FIFO nobody reads is a device that is not there, at once, never a hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(print_line(printing_to((dir / "fifo").string())), data::error::device_unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
}

// Printed lines appended to the master file or a coin file would damage the collection, and
// no backup would know it changed: whatever name, link or second name reaches one of its
// files, printing is error 75 and every file stays as it was; nothing is made either.
TEST_F(PrinterSetupTest, AFileOfTheCollectionIsNeverPrintedTo) {
    write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(0, "LARGE CENT", "BRAIDED HAIR", 1, "1840", "000002A1")});
    write_coins("000001A1", numbered_coins(3));
    std::filesystem::create_directory(dir / "A");
    write_bytes("A/COINMSTR.NDX", "index");
    write_bytes("A/000009A1.NDX", "copy");
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_symlink(dir / "COINMSTR", dir / "elsewhere" / "to-master");
    std::filesystem::create_hard_link(dir / "000001A1", dir / "elsewhere" / "twin");
    std::filesystem::create_hard_link(dir / "A" / "COINMSTR.NDX", dir / "elsewhere" / "index");
    const auto files = [this] {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            all.push_back(e.path().string());
            if (e.is_regular_file()) all.push_back(read_bytes(e.path().string()));
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> before = files();
    for (const std::string& setting : std::vector<std::string>{
             "COINMSTR", "./COINMSTR", (dir / "COINMSTR").string(), "coinmstr", "000001A1",
             "elsewhere/../000001A1", "elsewhere/to-master", "elsewhere/twin", "elsewhere/index",
             // Names the collection has not made yet are its own all the same.
             "000002A1", "COINSORT.NEW", "COINMSTR.BAK", "A/COINMSTR.NDX", "A/000001A1.NDX",
             "A/ANYTHING", "COINMSTR.JNL", "COINMSTR.J3", "coinmstr.j12", "B"}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(print_line(printing_to(setting)), data::error::path_access);
        EXPECT_EQ(files(), before);
    }
    // The default printer file as a second name of the master file.
    std::filesystem::create_hard_link(dir / "COINMSTR", dir / "PRINTER.TXT");
    EXPECT_EQ(print_line({}), data::error::path_access);
    std::filesystem::remove(dir / "PRINTER.TXT");
    EXPECT_EQ(files(), before);
    // Beside them, a file of its own is printed to.
    EXPECT_EQ(print_line(printing_to("elsewhere/paper.txt")), 0);
    EXPECT_EQ(read_bytes("elsewhere/paper.txt"), "COIN É\n");
}

// Through the menu: a planted link, or a printer file that is the master file, is error 75
// in the trap, which the log records with the file's name, and the file list is printed
// nowhere.
TEST_F(PrinterSetupTest, ARefusedPrinterFileIsError75InTheTrapAndTheLog) {
    write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    write_coins("000001A1", numbered_coins(3));
    write_bytes("bashrc", "export PATH\n");
    std::filesystem::create_symlink(dir / "bashrc", dir / "PRINTER.TXT");
    const std::string master = read_bytes("COINMSTR");
    const std::string log_file = (dir / "quarvel.log").string();
    for (const std::string& setting : {std::string(), std::string("COINMSTR")}) {
        SCOPED_TRACE(setting);
        std::filesystem::remove(log_file);
        const shell::Settings settings = printing_to(setting);
        {
            shell::Log log(fs, clock, log_file, "/c");
            console::Printer paper(shell::printer_sinks(fs, settings, log));
            shell::Session printing(con, paper, clock, fs, settings, &log);
            keys.keys("f");
            keys.keys("\t\r");  // PRINTER
            keys.line("");      // the trap
            keys.keys("q\t\r");
            EXPECT_EQ(shell::run_program(printing, menu_with({{'F', menu_function('F')}})), 0);
            EXPECT_EQ(keys.pending(), 0u);
            printing.close_all();
        }
        const std::string shown = setting.empty() ? "PRINTER.TXT" : setting;
        EXPECT_NE(read_bytes("quarvel.log")
                      .find("\tPrint File List\terror shown\terror 75\t" + shown + "\t"),
                  std::string::npos)
            << read_bytes("quarvel.log");
        EXPECT_EQ(read_bytes("bashrc"), "export PATH\n");
        EXPECT_EQ(read_bytes("COINMSTR"), master);
    }
}

}  // namespace
}  // namespace quarvel::testing
