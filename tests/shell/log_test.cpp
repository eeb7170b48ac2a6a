// The run's log: its lines, what each event says, its place, its modes, its rotation, and
// that a log that cannot be written changes nothing.
#include "shell/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/control.h"
#include "shell/printer_setup.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class LogTest : public SessionTest {
  protected:
    LogTest() {
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        clock.set({2026, 12, 22, 13, 5, 9, 60});
    }
    std::string log_file() const { return (dir / "state" / "quarvel" / "quarvel.log").string(); }
    std::vector<std::string> log_lines() const {
        std::ifstream in(log_file());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Runs the program on a session that logs (through `log_fs` when given), with `settings`.
    int run_logged(const shell::MenuTable& menu, shell::Settings settings = {},
                   data::FileSystem* log_fs = nullptr) {
        shell::Log log(log_fs != nullptr ? *log_fs : fs, clock, log_file(), "/home/c/coins");
        log.event("", "start");
        shell::Session logged(con, printer, clock, fs, std::move(settings), &log);
        const int status = shell::run_program(logged, menu);
        log.event("", "end, status " + std::to_string(status));
        logged.close_all();
        return status;
    }
    void quit() { keys.keys("q\t\r"); }
    static constexpr const char* stamp = "2026-12-22T13:05:09+01:00\t/home/c/coins\t";
};

TEST_F(LogTest, OneLinePerEventWithTheErrorsFileAndReason) {
    shell::MenuTable table = menu_with({});
    function_of(table, 'P') = [](shell::Session&) {
        throw data::Error{data::error::file_not_found, ENOENT, "000001A1"};
    };
    // A reason of the program's own where the system gave none; odd bytes stay on one line.
    function_of(table, 'F') = [](shell::Session&) {
        throw data::Error{data::error::path_access, 0, "PRINTER.TXT\n\tx"};
    };
    keys.keys("p");
    keys.line("");  // the trap's Enter
    keys.keys("f");
    keys.line("");
    quit();
    EXPECT_EQ(run_logged(table), 0);
    const std::string t = stamp;
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{
                  t + "-\tstart",
                  t + "Print coin files\tentered",
                  t + "Print coin files\terror shown\terror 53\t000001A1\t" + std::strerror(ENOENT),
                  t + "Print File List\tentered",
                  t + "Print File List\terror shown\terror 75\tPRINTER.TXT\\x0A\\x09x"
                      "\ta link, or not a regular file",
                  t + "Quit Session\tentered",
                  t + "-\tend, status 0",
              }));
}

// Each field reads back to one text: a backslash is doubled, so a name that holds "\x0A" as
// four characters is never logged as one that holds a line break, nor "\t" as a tab.
TEST_F(LogTest, EveryFieldReadsBackToTheTextItWasGiven) {
    struct Case {
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"C:\\COINS\\A", "C:\\\\COINS\\\\A"},
        {"a\\x0Ab", "a\\\\x0Ab"},
        {"a\nb", "a\\x0Ab"},
        {"\\\t\x7f", "\\\\\\x09\\x7F"},
    };
    {
        shell::Log log(fs, clock, log_file(), "/home/c/co\\ins");
        for (const Case& c : cases) log.error("Print File List", 53, c.text, c.text);
        log.event("Print File List", "a\\b");
    }
    std::vector<std::string> expected;
    const std::string t = "2026-12-22T13:05:09+01:00\t/home/c/co\\\\ins\tPrint File List\t";
    for (const Case& c : cases) {
        expected.push_back(t + "error shown\terror 53\t" + c.logged + "\t" + c.logged);
    }
    expected.push_back(t + "a\\\\b");
    EXPECT_EQ(log_lines(), expected);
}

// The screen says 71; the log says which folder stood for the drive and what sets it.
TEST_F(LogTest, ADriveNotReadyNamesItsFolderAndItsVariable) {
    struct Case {
        std::string thrown_path;
        std::string reason_holds;
    };
    const std::vector<Case> cases = {
        {"A", "drive A: is the folder A, which is missing (QUARVEL_DRIVE_A sets it"},
        {"/media/stick",
         "drive B: is the folder /media/stick, which is missing "
         "(QUARVEL_DRIVE_B sets it"},
        {"elsewhere", "the folder that stands for the drive is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thrown_path);
        std::filesystem::remove(log_file());
        shell::MenuTable table = menu_with({});
        function_of(table, 'A') = [&](shell::Session&) {
            throw data::Error{data::error::disk_not_ready, 0, c.thrown_path};
        };
        keys.keys("a");
        keys.line("");
        quit();
        shell::Settings settings;
        settings.drive_b = "/media/stick";
        EXPECT_EQ(run_logged(table, settings), 0);
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_NE(lines[2].find("\terror 71\t" + c.thrown_path + "\t" + c.reason_holds),
                  std::string::npos)
            << lines[2];
    }
}

TEST_F(LogTest, ThePrinterCommandsMessagesAreLoggedUnderTheFunction) {
    shell::Settings settings;
    // It reads the whole job first: one that quits at once may or may not be written to
    // before it is gone, which adds a line of its own.
    settings.printer = "|cat >/dev/null; echo paper jam >&2; exit 2";
    shell::Log log(fs, clock, log_file(), "/home/c/coins");
    console::Printer piped(shell::printer_sinks(fs, settings, log));
    shell::Session logged(con, piped, clock, fs, settings, &log);
    shell::MenuTable table = menu_with({});
    function_of(table, 'F') = [](shell::Session& ses) {
        ses.printer.print("ONE LINE");
        ses.printer.newline();
    };
    keys.keys("f");
    keys.line("");  // the trap, for the failed command
    quit();
    EXPECT_EQ(shell::run_program(logged, table), 0);
    logged.close_all();
    const std::vector<std::string> lines = log_lines();
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    ASSERT_EQ(lines.size(), 5u) << all;
    const std::string t = stamp;
    EXPECT_EQ(lines[1], t + "Print File List\tprinter: paper jam");
    EXPECT_EQ(lines[2], t + "Print File List\tprinter: quarvel: printer command 'cat >/dev/null; "
                            "echo paper jam >&2; exit 2' ended with status 2");
    EXPECT_EQ(lines[3], t + "Print File List\terror shown\terror 25\t|cat >/dev/null; echo paper "
                            "jam >&2; exit 2\tthe printer command failed (its messages are above)");
    // No log beside the collection any more.
    EXPECT_FALSE(exists("PRINTER.LOG"));
}

TEST_F(LogTest, TheFileIsPrivateInAPrivateFolder) {
    {
        shell::Log log(fs, clock, log_file(), "/c");
        log.event("", "start");
        EXPECT_TRUE(log.writing());
    }
    struct stat st {};
    ASSERT_EQ(::stat(log_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "state" / "quarvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LogTest, PastOneMegabyteTheLogIsRenamedAndBegunAfresh) {
    std::filesystem::create_directories(dir / "state" / "quarvel");
    const std::string old(shell::Log::rotate_at - 10, 'x');
    std::ofstream(log_file(), std::ios::binary) << old;
    std::ofstream(log_file() + ".1", std::ios::binary) << "the one before";
    {
        shell::Log log(fs, clock, log_file(), "/c");
        log.event("", "start");
        log.event("", "end, status 0");
    }
    std::ifstream rotated(log_file() + ".1", std::ios::binary);
    std::stringstream got;
    got << rotated.rdbuf();
    EXPECT_EQ(got.str(), old);
    const std::string t = "2026-12-22T13:05:09+01:00\t/c\t";
    EXPECT_EQ(log_lines(), (std::vector<std::string>{t + "-\tstart", t + "-\tend, status 0"}));
}

// Two programs at once on one log: the first rotates it, and the second, still writing the
// file now named quarvel.log.1, must follow it to the fresh log, not rotate once more and so
// rename the fresh log over the megabyte before.
TEST_F(LogTest, AnotherProgramsRotationKeepsTheMegabyteBefore) {
    std::filesystem::create_directories(dir / "state" / "quarvel");
    const std::string old(shell::Log::rotate_at - 10, 'x');
    std::ofstream(log_file(), std::ios::binary) << old;
    {
        shell::Log first(fs, clock, log_file(), "/first");
        shell::Log second(fs, clock, log_file(), "/second");
        first.event("", "start");
        second.event("", "start");
        first.event("", "end, status 0");
        second.event("", "end, status 0");
        EXPECT_TRUE(second.writing());
    }
    std::ifstream rotated(log_file() + ".1", std::ios::binary);
    std::stringstream got;
    got << rotated.rdbuf();
    EXPECT_EQ(got.str(), old);
    const std::string t = "2026-12-22T13:05:09+01:00\t";
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               t + "/first\t-\tstart", t + "/second\t-\tstart",
                               t + "/first\t-\tend, status 0", t + "/second\t-\tend, status 0"}));
}

// A log whose folder or file another user owns, or that others may write, could be read or
// changed by them: it is left out, as a link is, and nothing is written to it.
TEST_F(LogTest, ALogThatIsNotTheUsersAloneIsLeftOut) {
    const std::filesystem::path folder = dir / "state" / "quarvel";
    struct Case {
        const char* what;
        unsigned folder_mode, file_mode;
        bool others_own_folder, others_own_file;  // only as root, who can give them away
    };
    std::vector<Case> cases = {
        {"a folder anyone may write", 0777, 0600, false, false},
        {"a folder its group may write", 0770, 0600, false, false},
        {"a file anyone may write", 0700, 0666, false, false},
        {"a file its group may write", 0700, 0620, false, false},
    };
    if (::geteuid() == 0) {
        cases.push_back({"another user's folder", 0700, 0600, true, false});
        cases.push_back({"another user's file", 0700, 0600, false, true});
    }
    constexpr uid_t nobody = 65534;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(folder);
        std::ofstream(log_file(), std::ios::binary) << "theirs\n";
        ASSERT_EQ(::chmod(log_file().c_str(), c.file_mode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        if (c.others_own_file) {
            ASSERT_EQ(::chown(log_file().c_str(), nobody, nobody), 0);
        }
        if (c.others_own_folder) {
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        }
        {
            shell::Log log(fs, clock, log_file(), "/c");
            EXPECT_FALSE(log.writing());
            log.event("", "start");
        }
        EXPECT_EQ(read_bytes(log_file()), "theirs\n");
        std::filesystem::remove_all(dir / "state");
    }
    // The same folder and file of the user's own, readable by others but writable by the user
    // alone, are written.
    std::filesystem::create_directories(folder);
    std::ofstream(log_file(), std::ios::binary) << "mine\n";
    ASSERT_EQ(::chmod(log_file().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    {
        shell::Log log(fs, clock, log_file(), "/c");
        EXPECT_TRUE(log.writing());
        log.event("", "start");
    }
    EXPECT_EQ(log_lines().size(), 2u);
}

// Whatever happens to the log, the program does what it would have done without one.
TEST_F(LogTest, ALogThatCannotBeWrittenChangesNothing) {
    // A file where the log's folder should be, and a log that is a link.
    write_bytes("state", "not a folder");
    {
        shell::Log log(fs, clock, log_file(), "/c");
        EXPECT_FALSE(log.writing());
        log.event("", "start");
    }
    std::filesystem::remove(dir / "state");
    std::filesystem::create_directories(dir / "state" / "quarvel");
    write_bytes("elsewhere", "");
    std::filesystem::create_symlink(dir / "elsewhere", log_file());
    {
        shell::Log log(fs, clock, log_file(), "/c");
        EXPECT_FALSE(log.writing());
        log.event("", "start");
    }
    EXPECT_EQ(read_bytes("elsewhere"), "");
    std::filesystem::remove(log_file());

    // Every call of the log's in turn fails (a full disk): the run ends as it would.
    shell::MenuTable table = menu_with({});
    int ran = 0;
    function_of(table, 'P') = [&](shell::Session&) { ++ran; };
    for (long call = 1;; ++call) {
        SCOPED_TRACE(call);
        data::FaultyFileSystem faulty(*real_fs);
        faulty.fail_call(call, ENOSPC);
        keys.keys("p");
        quit();
        ran = 0;
        EXPECT_EQ(run_logged(table, {}, &faulty), 0);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(keys.pending(), 0u);
        std::filesystem::remove(log_file());
        if (!faulty.fired()) break;  // past the log's last call
        ASSERT_LT(call, 100);
    }
}

TEST(LogPath, FromTheStateHomeElseHomeElseNone) {
    struct Case {
        const char* state;
        const char* home;
        std::string path;
    };
    for (const Case& c : std::vector<Case>{
             {"/s", "/h", "/s/quarvel/quarvel.log"},
             {nullptr, "/h", "/h/.local/state/quarvel/quarvel.log"},
             {"", "/h", "/h/.local/state/quarvel/quarvel.log"},
             {"relative/state", "/h", "/h/.local/state/quarvel/quarvel.log"},
             {nullptr, nullptr, ""},
             {nullptr, "home", ""},
         }) {
        EXPECT_EQ(shell::log_path(c.state, c.home), c.path)
            << (c.state ? c.state : "null") << " " << (c.home ? c.home : "null");
    }
}

}  // namespace
}  // namespace quarvel::testing
