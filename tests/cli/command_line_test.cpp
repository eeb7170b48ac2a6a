// The command line: what goes to stdout and stderr with which status, the shared --data
// and lock, and `init` making a collection the terminal program starts on.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "data/directory_lock.h"
#include "shell/main_menu.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class CommandLineTest : public SessionTest {
  protected:
    // Runs the command line; the terminal program stands in as a stub that takes the lock
    // like the real one and records the folder it was given.
    int run_cli(std::vector<std::string> args) {
        args.insert(args.begin(), "quarvel");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str(""), err.str("");
        terminal_dir.reset();
        auto terminal = [this](cli::Context& ctx) {
            auto lock = ctx.lock();
            terminal_dir = ctx.data_dir;
            return 7;
        };
        return cli::run_command_line(static_cast<int>(argv.size()), argv.data(), terminal, out, err,
                                     data::fixed_environment(vars));
    }
    int lines(const std::string& text) const {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    std::ostringstream out, err;
    std::optional<std::string> terminal_dir;
    // The environment the command line reads: none of the user's.
    std::map<std::string, std::string, std::less<>> vars;
};

TEST_F(CommandLineTest, WhatGoesWhereWithWhichStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_holds;  // empty: stdout stays empty
        int err_lines;
        std::optional<std::string> terminal_dir;
        std::string usage = {};  // the usage line a usage error ends with
    };
    const std::string general = "usage: quarvel [--data DIR] [init|";
    const std::vector<Case> cases = {
        {{}, 7, "", 0, "."},
        {{"--data", "."}, 7, "", 0, "."},
        {{"--data=."}, 7, "", 0, "."},
        {{"--help"}, 0, "Usage: quarvel", 0, std::nullopt},
        {{"-h"}, 0, "--data DIR", 0, std::nullopt},
        {{"--version"}, 0, "quarvel 1.1\n", 0, std::nullopt},
        {{"init", "--help"}, 0, "quarvel init", 0, std::nullopt},
        {{"--bogus"}, 2, "", 2, std::nullopt, general},
        {{"extra"}, 2, "", 2, std::nullopt, general},
        {{"--data"}, 2, "", 2, std::nullopt, general},
        // A subcommand's mistake shows that subcommand's own usage.
        {{"init", "a", "b"}, 2, "", 2, std::nullopt, "usage: quarvel [--data DIR] init [DIR]  ("},
        {{"export", "--format", "xml"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] export [--format FORMAT] [-o FILE] [--with-blank] [--force] "
         "[FILENAME...]  (quarvel export --help for more)"},
        {{"stats", "--format", "1"}, 2, "", 2, std::nullopt, "usage: quarvel [--data DIR] stats "},
        {{"search"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] search [--grade-below NN]"},
        {{"import"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] import [--into FILENAME]"},
        {{"needed"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] needed --below GRADE [--face-value V]"},
        // Found by the command itself, after the command line parsed.
        {{"restore", "x.tar.gz"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] restore [--latest] [--from DIR] [--file NAME] [--as NEWNAME] "
         "[--replace] [ARCHIVE]  ("},
        {{"import", "--help"},
         0,
         "header names a file column, even when every row leaves it empty",
         0,
         std::nullopt},
        {{"completion", "bash"}, 0, "complete -F _quarvel quarvel\n", 0, std::nullopt},
        {{"completion", "zsh"}, 0, "#compdef quarvel\n", 0, std::nullopt},
        {{"completion", "fish"}, 0, "complete -c quarvel -f\n", 0, std::nullopt},
        {{"completion", "tcsh"},
         2,
         "",
         2,
         std::nullopt,
         "usage: quarvel [--data DIR] completion SHELL"},
        {{"completion"}, 2, "", 2, std::nullopt, "usage: quarvel [--data DIR] completion SHELL"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE("quarvel " + shown);
        EXPECT_EQ(run_cli(c.args), c.status);
        if (c.out_holds.empty()) {
            EXPECT_EQ(out.str(), "");
        } else {
            EXPECT_NE(out.str().find(c.out_holds), std::string::npos) << out.str();
        }
        EXPECT_EQ(lines(err.str()), c.err_lines) << err.str();
        if (c.err_lines > 0) {
            EXPECT_NE(err.str().find("\n" + c.usage), std::string::npos) << err.str();
        }
        EXPECT_EQ(terminal_dir, c.terminal_dir);
    }
    EXPECT_FALSE(exists(data::master_file_name));
}

TEST_F(CommandLineTest, EverySubcommandHasHelpWithAnExample) {
    // Walks the program's own table, so a subcommand added there is tested at once and fails until
    // its help has both a usage and an example line.
    for (const cli::Subcommand& c : cli::subcommands()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_cli({c.name, "--help"}), 0);
        EXPECT_NE(out.str().find(std::string("Usage: quarvel ") + c.name), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find(std::string("Example: quarvel ") + c.name), std::string::npos)
            << out.str();
        EXPECT_EQ(err.str(), "");
    }
    // The complaint has to name --bogus, so the format in capitals must not be what stops the run.
    EXPECT_EQ(run_cli({"export", "--format", "JSON", "--bogus"}), 2);
    EXPECT_NE(err.str().find("--bogus"), std::string::npos) << err.str();
    EXPECT_EQ(run_cli({"export", "--format", "xml"}), 2);
    EXPECT_NE(err.str().find("xml not in {csv,json,sqlite,xlsx}"), std::string::npos) << err.str();
}

TEST_F(CommandLineTest, InitMakesACollectionThatStartsWithoutAsking) {
    const auto blank = data::FileDescription::blank().encode();
    const std::string one_blank(blank.begin(), blank.end());
    // The folder may come from init's own argument or from --data on either side of init. The
    // first case needs missing parent folders made as well, and the last names one folder twice,
    // which is accepted because both names agree.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"init", "a/new/folder"}, "a/new/folder"},
        {{"--data", "b", "init"}, "b"},
        {{"init", "--data", "c"}, "c"},
        {{"--data", "d", "init", "d"}, "d"},
    };
    for (const auto& [args, where] : cases) {
        SCOPED_TRACE(where);
        ASSERT_EQ(run_cli(args), 0) << err.str();
        EXPECT_NE(out.str().find(where), std::string::npos);
        // Comparing all the bytes proves that the file holds one blank description and nothing
        // after it.
        EXPECT_EQ(read_bytes(where + "/COINMSTR"), one_blank);
        EXPECT_FALSE(exists(where + "/COINMSTR.NEW"));
    }
    // The terminal program's start-up finds one (blank) description and asks for nothing.
    std::filesystem::current_path(dir / "b");
    ASSERT_TRUE(shell::open_master_at_start(s));
    EXPECT_EQ(s.master_count, 1);
    s.close_all();
    std::filesystem::current_path(dir);
}

TEST_F(CommandLineTest, InitRefusesAFolderHoldingAMasterFile) {
    write_master({description(3, "CENT", "LINCOLN", 1, "1909", "000001A1")});
    // Kept to show that the refusal leaves the file's bytes as they were, not merely that a file
    // is still there.
    const std::string before = read_bytes(data::master_file_name);
    EXPECT_EQ(run_cli({"init", "."}), cli::status::cant_create);
    EXPECT_EQ(read_bytes(data::master_file_name), before);
    EXPECT_NE(err.str().find("already holds a collection"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    // Even an empty COINMSTR is the user's file, not init's to replace.
    std::filesystem::create_directory("d");
    write_bytes("d/COINMSTR", "");
    EXPECT_EQ(run_cli({"init", "d"}), cli::status::cant_create);
    EXPECT_EQ(read_bytes("d/COINMSTR"), "");
}

TEST_F(CommandLineTest, InitRefusesAFolderHoldingWhatAMasterFileWriteLeft) {
    // Each leftover lies in a folder without COINMSTR. init must refuse there too, since a new
    // master file would sit beside data that may be the only copy.
    const struct {
        const char* left;
        const char* says;
    } cases[] = {
        {"COINMSTR.BAK",
         "holds COINMSTR.BAK but no COINMSTR; COINMSTR.BAK holds the last master "
         "file: rename it to COINMSTR; nothing was changed"},
        {"COINMSTR.NEW", "holds COINMSTR.NEW but no COINMSTR"},
        {"COINSORT.NEW", "holds COINSORT.NEW but no COINMSTR"},
    };
    for (const auto& c : cases) {
        // A folder for each case, so that one leftover can't cause the refusal expected for
        // another.
        const std::string folder = std::string("left-") + c.left;
        std::filesystem::create_directory(folder);
        write_bytes(folder + "/" + c.left, "kept");
        err.str("");
        EXPECT_EQ(run_cli({"init", folder}), cli::status::cant_create) << c.left;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(exists(folder + "/COINMSTR")) << c.left;
        EXPECT_EQ(read_bytes(folder + "/" + c.left), "kept");
    }
}

TEST_F(CommandLineTest, TwoDifferentFoldersAreAUsageError) {
    EXPECT_EQ(run_cli({"--data", "x", "init", "y"}), cli::status::usage);
    // Neither folder may appear, so the clash has to be found before anything is created.
    EXPECT_FALSE(exists("x"));
    EXPECT_FALSE(exists("y"));
}

TEST_F(CommandLineTest, AFolderInUseIsNamedAndNothingIsTouched) {
    std::filesystem::create_directory("busy");
    // The test holds the lock itself, so a second attempt has to be refused even within one
    // process.
    auto held = data::lock_directory("busy");
    ASSERT_TRUE(held);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--data", "busy"}, {"init", "busy"}}) {
        EXPECT_EQ(run_cli(args), cli::status::in_use);
        // The message gives the full path although the arguments said only "busy".
        EXPECT_NE(err.str().find((dir / "busy").string() + " is in use"), std::string::npos)
            << err.str();
        // One line only: a folder in use is not a usage error, so no usage text follows.
        EXPECT_EQ(lines(err.str()), 1);
        EXPECT_FALSE(terminal_dir);
    }
    EXPECT_FALSE(exists("busy/COINMSTR"));
    // Once the lock is released the same arguments reach the stub, which shows that the lock alone
    // was in the way.
    held.reset();
    EXPECT_EQ(run_cli({"--data", "busy"}), 7);
}

TEST_F(CommandLineTest, AFolderThatCannotBeOpenedIsNamedWithTheReason) {
    EXPECT_EQ(run_cli({"--data", "missing"}), cli::status::io_error);
    // Without a subcommand the message carries the full path and an error number; the init failure
    // below shows the path as typed and no number.
    EXPECT_EQ(err.str(), "quarvel: " + (dir / "missing").string() +
                             ": No such file or directory (error 53)\n");
    // A plain file can't have a folder below it, so init fails while making its folder.
    write_bytes("plain", "x");
    EXPECT_EQ(run_cli({"init", "plain/sub"}), cli::status::io_error);
    EXPECT_EQ(err.str(), "quarvel init: plain/sub: Not a directory\n");
}

// Each subcommand's failure reads "quarvel COMMAND: PATH: REASON", COMMAND from the table and
// PATH the name the user gave, never the scratch file made beside it.
TEST_F(CommandLineTest, AFailureNamesTheCommandAndThePathTheUserGave) {
    // The collection has to exist first, so that the failures below can come only from the output
    // path, whose folder "nowhere" is missing.
    ASSERT_EQ(run_cli({"init", "c"}), 0) << err.str();
    EXPECT_EQ(run_cli({"export", "--data", "c", "-o", "nowhere/coins.csv"}), cli::status::io_error);
    EXPECT_EQ(err.str(), "quarvel export: nowhere/coins.csv: No such file or directory\n");
    EXPECT_EQ(run_cli({"--data", "c", "stats", "-o", "nowhere/stats.txt"}), cli::status::io_error);
    EXPECT_EQ(err.str(), "quarvel stats: nowhere/stats.txt: No such file or directory\n");
}

// The terminal program's end by a failure: the same description, then the number the error
// trap would have shown.
TEST(EndedByFailure, SaysThePathTheReasonAndTheNumber) {
    struct Case {
        data::Error error;
        std::string want;
    };
    const std::vector<Case> cases = {
        {data::Error(data::error::file_not_found, ENOENT, "COINMSTR"),
         "quarvel: ended by a failure: COINMSTR: No such file or directory (error 53)"},
        {data::Error(data::error::path_access, 0, "COINMSTR"),
         "quarvel: ended by a failure: COINMSTR: a link, or not a regular file (error 75)"},
        {data::Error(data::error::disk_not_ready, ENOENT),
         "quarvel: ended by a failure: No such file or directory (error 71)"},
    };
    for (const Case& c : cases) EXPECT_EQ(data::ended_by_failure(c.error), c.want);
}

// Without --data every command that reads or changes a collection takes the terminal
// program's folder: here when it holds a COINMSTR, else $QUARVEL_DATA, else the data folder
// when it holds one; and a command that finds none says where it looked.
TEST_F(CommandLineTest, WithoutDataEveryCommandTakesTheOneFolder) {
    const std::string here = std::filesystem::current_path().string();
    const std::string home = (dir / "home").string();
    const std::string data_folder = home + "/.local/share/quarvel";
    const std::string named = (dir / "named").string();
    const std::string csv = (dir / "coins.csv").string();
    {
        std::ofstream f(csv);
        f << "file,denomination,series,face_value,first_year,date,variety,grade,quantity,value,"
             "cost\n,CENT,LINCOLN,.01,1909,1909,VDB,65,1,2.5,1\n";
    }
    vars = {{"HOME", home}};
    const std::string nowhere = "quarvel stats: no collection in the current folder (" + here +
                                ") or in the data folder (" + data_folder +
                                "); quarvel init DIR makes one\n";
    EXPECT_EQ(run_cli({"stats"}), cli::status::io_error);
    EXPECT_EQ(err.str(), nowhere);

    ASSERT_EQ(run_cli({"init", data_folder}), 0) << err.str();
    EXPECT_EQ(run_cli({"import", csv}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "added 1 record to 0000001A (new: CENT, LINCOLN)\n1 record imported into " +
                  data_folder + "\n");

    // A named folder wins over the data folder, and is not left for it when it holds nothing.
    vars["QUARVEL_DATA"] = named;
    EXPECT_EQ(run_cli({"stats"}), cli::status::io_error);
    EXPECT_EQ(err.str(), "quarvel stats: no collection in the current folder (" + here +
                             ") or in $QUARVEL_DATA (" + named + "); quarvel init DIR makes one\n");
    ASSERT_EQ(run_cli({"init", named}), 0) << err.str();
    EXPECT_EQ(run_cli({"search", "1909"}), 0) << err.str();
    EXPECT_NE(out.str().find("0 records"), std::string::npos) << out.str();
    EXPECT_EQ(run_cli({"import", csv}), 0) << err.str();
    EXPECT_NE(out.str().find("imported into " + named + "\n"), std::string::npos) << out.str();

    // restore --latest takes the backups of the same folder; the new folder is --data's.
    EXPECT_EQ(run_cli({"backup"}), 0) << err.str();
    EXPECT_EQ(run_cli({"restore", "--latest", "--data", (dir / "restored").string()}), 0)
        << err.str();
    EXPECT_EQ(read_bytes("restored/0000001A"), read_bytes("named/0000001A"));
    // The backups before and after the import and the one asked for, the file the import
    // added, then the line of the space the folder takes.
    EXPECT_EQ(run_cli({"backups"}), 0) << err.str();
    EXPECT_EQ(lines(out.str()), 5) << out.str();

    // A collection here is taken before both.
    ASSERT_EQ(run_cli({"init"}), 0) << err.str();
    EXPECT_EQ(run_cli({"stats", "--format", "csv"}), 0) << err.str();
    EXPECT_EQ(out.str().find("LINCOLN"), std::string::npos) << out.str();
    EXPECT_EQ(run_cli({"--data", named, "stats", "--format", "csv"}), 0) << err.str();
    EXPECT_NE(out.str().find("LINCOLN"), std::string::npos) << out.str();
}

// init says how to make the new collection the default of every command, and its last line
// names the folder.
TEST_F(CommandLineTest, InitSaysHowToMakeItTheDefault) {
    const std::string home = (dir / "home").string();
    struct Case {
        std::string folder;
        std::optional<std::string> named;
        std::string last_line;
    };
    const std::string coins = (dir / "my coins").string();
    const std::vector<Case> cases = {
        {(dir / "plain").string(), std::nullopt,
         "To make it the default of every quarvel command, add this line to ~/.profile: export "
         "QUARVEL_DATA=" +
             (dir / "plain").string()},
        {coins, std::nullopt,
         "To make it the default of every quarvel command, add this line to ~/.profile: export "
         "QUARVEL_DATA='" +
             coins + "'"},
        {home + "/.local/share/quarvel", std::nullopt,
         home + "/.local/share/quarvel is your data folder: every quarvel command started in a "
                "folder without a collection takes it"},
        {(dir / "named").string(), (dir / "named").string(),
         "QUARVEL_DATA names " + (dir / "named").string() +
             ": every quarvel command started elsewhere takes it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        vars = {{"HOME", home}};
        if (c.named) vars["QUARVEL_DATA"] = *c.named;
        ASSERT_EQ(run_cli({"init", c.folder}), 0) << err.str();
        EXPECT_EQ(out.str(), "New empty collection in " + c.folder + "\n" + c.last_line + "\n");
    }
}

}  // namespace
}  // namespace quarvel::testing
