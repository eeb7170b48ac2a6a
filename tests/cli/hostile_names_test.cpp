// A collection folder whose name holds what a terminal acts on (ESC sequences, a bell, a
// carriage return, a newline with a forged line after it): every message that names it, on
// every way a command or Quit ends, shows it escaped and stays one line.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backups/backups_folder.h"
#include "backups/quit_backup.h"
#include "cli/cli_fixture.h"
#include "cli/command_line.h"
#include "data/directory_lock.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

constexpr char hostile[] = "coins\x1b]0;owned\x07\x1b[2J\r\nquarvel: forged\x7f";
constexpr char escaped[] = "coins\\x1B]0;owned\\x07\\x1B[2J\\x0D\\x0Aquarvel: forged\\x7F";

class HostileNameTest : public CliTest {
  protected:
    HostileNameTest() : folder(root / hostile) {}
    // The environment the command line reads: the data folder in the test's root, none of
    // the user's.
    data::Environment env() const {
        return data::fixed_environment({{"XDG_DATA_HOME", (root / "xdg").string()}});
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "quarvel");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str(""), err.str("");
        // The terminal program stands in as far as its lock, which names the folder.
        const auto terminal = [](cli::Context& ctx) {
            auto lock = ctx.lock();
            return 0;
        };
        return cli::run_command_line(static_cast<int>(argv.size()), argv.data(), terminal, out, err,
                                     env());
    }
    // What was said names the folder escaped, holds no byte a terminal acts on but the ends
    // of its lines, and no line of it is the forged one.
    static void expect_shown_safely(const std::string& said) {
        EXPECT_NE(said.find(escaped), std::string::npos) << said;
        for (char c : said) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (b >= 32 && b != 127)) << "byte " << int(b) << " in " << said;
        }
        EXPECT_FALSE(said.starts_with("quarvel: forged")) << said;
        EXPECT_EQ(said.find("\nquarvel: forged"), std::string::npos) << said;
    }

    std::filesystem::path folder;
};

TEST_F(HostileNameTest, EveryMessageNamingTheFolderShowsItEscaped) {
    const std::string f = folder.string();
    const std::string plain_dir = dir.string();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"a folder that is missing", [] {}, {"--data", f}},
        {"a folder that is missing, for a subcommand", [] {}, {"check", "--data", f}},
        {"a folder without a collection",
         [&] { std::filesystem::create_directory(folder); },
         {"stats", "--data", f}},
        {"a folder without a collection but its COINMSTR.BAK",
         [&] { write_bytes(folder / "COINMSTR.BAK", ""); },
         {"export", "--data", f}},
        {"init on a collection", [&] { write_master({}, folder); }, {"init", f}},
        {"an output that is a file of the collection",
         [] {},
         {"export", "--data", f, "-o", f + "/COINMSTR"}},
        {"an output that is a folder",
         [&] { std::filesystem::create_directory(folder / "sub"); },
         {"export", "--data", f, "-o", f + "/sub"}},
        {"an output that cannot be made", [] {}, {"export", "--data", f, "-o", f + "/no/x.csv"}},
        {"an input that is missing", [] {}, {"import", "--data", plain_dir, f + "/in.csv"}},
        {"no backups", [] {}, {"backups", "--from", f}},
        {"no backup to restore", [] {}, {"restore", "--latest", "--from", f, "--data", f}},
        {"a drive folder that is missing", [] {}, {"backup", "--data", f, "-o", f + "/b.tgz"}},
        {"a drive folder that is a file",
         [&] { write_bytes(folder / "A", ""); },
         {"backup", "--data", f, "-o", f + "/c.tgz"}},
    };
    write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        run(c.args);
        expect_shown_safely(err.str());
    }

    // A folder in use, for the terminal program and a subcommand.
    auto held = data::lock_directory(f);
    ASSERT_TRUE(held);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--data", f}, {"check", "--data", f}}) {
        EXPECT_EQ(run(args), cli::status::in_use);
        expect_shown_safely(err.str());
    }
    held.reset();

    // The terminal program's last line when a failure ends it.
    expect_shown_safely(
        data::ended_by_failure(data::Error{data::error::disk_full, ENOSPC, f + "/COINMSTR"}) +
        "\n");
}

// Quit's backup says where it is and what it backed up, or why it made none.
TEST_F(HostileNameTest, TheQuitBackupsMessagesShowTheFolderEscaped) {
    std::filesystem::create_directory(folder);
    write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")}, folder);
    const data::Environment env = this->env();
    const backups::Job job{folder.string(), fs,
                           [this](const std::string& line) { err << line << '\n'; }};
    const backups::QuitBackup made =
        backups::make_quit_backup(job, folder.string(), {}, env, std::time(nullptr));
    ASSERT_EQ(made.result, backups::QuitBackup::Result::made) << made.reason;
    expect_shown_safely(err.str());

    // A file where the backups folder should be: no backup, and the reason names the folder.
    const std::string backups = backups::backups_folder(env, folder.string());
    std::filesystem::remove_all(backups);
    write_bytes(backups, "");
    err.str("");
    const backups::QuitBackup refused =
        backups::make_quit_backup(job, folder.string(), {}, env, std::time(nullptr));
    EXPECT_EQ(refused.result, backups::QuitBackup::Result::not_made);
    expect_shown_safely(err.str());
}

}  // namespace
}  // namespace quarvel::testing
