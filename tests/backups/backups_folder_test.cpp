// The backups folder: the names backups get and which of them are removed, the listing that
// reads each one back, the backup at Quit, and the folders the environment names.
#include "backups/backups_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "backups/backup_reader.h"
#include "backups/backups_fixture.h"
#include "backups/sha256.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

TEST(BackupNames, AreReadOnlyInTheProgramsOwnSpelling) {
    using K = backups::BackupKind;
    struct Case {
        const char* name;
        std::optional<K> kind;
        const char* stamp;
        int serial;
    };
    const Case cases[] = {
        {"quarvel-backup-20261225-021500.tar.gz", K::quit, "20261225021500", 1},
        {"quarvel-backup-20261225-021500-2.tar.gz", K::quit, "20261225021500", 2},
        {"quarvel-backup-20261225-021500-12.tar.gz", K::quit, "20261225021500", 12},
        {"quarvel-backup-20261225-021500-manual.tar.gz", K::manual, "20261225021500", 1},
        {"quarvel-backup-20261225-021500-manual-3.tar.gz", K::manual, "20261225021500", 3},
        // Someone else's names, which are never listed nor removed.
        {"quarvel-backup-20261225-021500-1.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-02.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-0.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-mine.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-2x.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500.tar.gz.partial", std::nullopt, "", 0},
        {"quarvel-backup-20261225-21500.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-2026122x-021500.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225_021500.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500.tgz", std::nullopt, "", 0},
        {"coins.tar.gz", std::nullopt, "", 0},
        {"quarvel-backup-20261225-021500-99999999999999999999.tar.gz", std::nullopt, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = backups::parse_backup_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.kind.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->kind, *c.kind);
        EXPECT_EQ(parsed->stamp, c.stamp);
        EXPECT_EQ(parsed->serial, c.serial);
        EXPECT_EQ(backups::backup_file_name(*parsed), c.name);
    }
}

TEST(BackupNames, ASecondBackupInTheSameSecondGetsTheNextFreeNumber) {
    UtcClock utc;
    const std::time_t when = christmas + 2 * 3600 + 15 * 60 + 7;
    using K = backups::BackupKind;
    struct Case {
        K kind;
        std::vector<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {K::quit, {}, "quarvel-backup-20261225-021507.tar.gz"},
        {K::quit,
         {"quarvel-backup-20261225-021507.tar.gz"},
         "quarvel-backup-20261225-021507-2.tar.gz"},
        {K::quit,
         {"quarvel-backup-20261225-021507.tar.gz", "quarvel-backup-20261225-021507-2.tar.gz"},
         "quarvel-backup-20261225-021507-3.tar.gz"},
        // One still being written holds its name too.
        {K::quit,
         {"quarvel-backup-20261225-021507.tar.gz.partial"},
         "quarvel-backup-20261225-021507-2.tar.gz"},
        // A manual backup of that second does not take a Quit backup's name, nor the reverse.
        {K::quit,
         {"quarvel-backup-20261225-021507-manual.tar.gz"},
         "quarvel-backup-20261225-021507.tar.gz"},
        {K::manual,
         {"quarvel-backup-20261225-021507.tar.gz"},
         "quarvel-backup-20261225-021507-manual.tar.gz"},
        {K::manual,
         {"quarvel-backup-20261225-021507-manual.tar.gz"},
         "quarvel-backup-20261225-021507-manual-2.tar.gz"},
        // Past the highest, not into a gap: a new backup never sorts before an older one.
        {K::quit,
         {"quarvel-backup-20261225-021507-3.tar.gz"},
         "quarvel-backup-20261225-021507-4.tar.gz"},
        {K::quit,
         {"quarvel-backup-20261225-021506-5.tar.gz"},
         "quarvel-backup-20261225-021507.tar.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(backups::free_backup_name(c.kind, when, c.taken), c.expected);
    }
}

TEST(BackupsFolderName, TellsFoldersOfOneNameApart) {
    const std::string a = backups::backups_folder_name("/home/ann/coins");
    const std::string b = backups::backups_folder_name("/media/usb/coins");
    EXPECT_EQ(a, "coins-" + backups::sha256_hex("/home/ann/coins").substr(0, 8));
    EXPECT_NE(a, b);
    EXPECT_EQ(b.substr(0, 6), "coins-");
    EXPECT_EQ(backups::backups_folder_name("/").substr(0, 5), "root-");
    // What reaches a terminal in every message stays printable; a name stays a name.
    EXPECT_EQ(backups::backups_folder_name("/x/a\x1b[2Jb").substr(0, 7), "a_[2Jb-");
    const std::string long_name = backups::backups_folder_name("/x/" + std::string(300, 'c'));
    EXPECT_LE(long_name.size(), 255u);
    const std::string accented =
        backups::backups_folder_name("/x/" + std::string(199, 'c') + "\xc3\xa9");
    EXPECT_EQ(accented.substr(0, 200), std::string(199, 'c') + "-");
}

// Every control character, DEL included, is one that a terminal may act on; every printable
// one is kept (and the bytes of UTF-8 characters, above).
TEST(BackupsFolderName, KeepsNoControlCharacter) {
    for (int b = 1; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        if (c == '/') continue;
        const std::string path = std::string("/x/a") + c + "b";
        const std::string name = backups::backups_folder_name(path);
        const bool control = b < 0x20 || b == 0x7f;
        SCOPED_TRACE(b);
        EXPECT_EQ(name.substr(0, 3), std::string("a") + (control ? '_' : c) + "b");
        EXPECT_EQ(name.substr(3), "-" + backups::sha256_hex(path).substr(0, 8));
    }
}

TEST(KeepSetting, ReadsOnlyAWholeNumber) {
    struct Case {
        const char* value;
        std::size_t keep;
        bool valid;
    };
    const Case cases[] = {
        {"", 10, true},    {"0", 0, true},
        {"3", 3, true},    {"abc", 10, false},
        {"-1", 10, false}, {"5x", 10, false},
        {" 5", 10, false}, {"99999999999999999999999", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const backups::KeepSetting k =
            backups::keep_setting(env_of({{"QUARVEL_BACKUPS", c.value}}));
        EXPECT_EQ(k.keep, c.keep);
        EXPECT_EQ(k.valid, c.valid);
    }
}

TEST(Places, TheEnvironmentNamesTheFolders) {
    struct Case {
        std::map<std::string, std::string> vars;
        const char* data_home;  // empty: none
    };
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/ann"}}, "/x/data"},
        {{{"XDG_DATA_HOME", "/x/data//"}}, "/x/data"},
        // A relative folder would move with the current one.
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann"}}, "/home/ann/.local/share"},
        {{{"HOME", "/home/ann/"}}, "/home/ann/.local/share"},
        {{{"HOME", "/"}}, "/.local/share"},
        {{{"HOME", "ann"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_home);
        const data::Settings env = data::read_settings(env_of(c.vars));
        if (*c.data_home == '\0') {
            EXPECT_THROW(data::data_home(env), data::Error);
            continue;
        }
        EXPECT_EQ(data::data_home(env), c.data_home);
        EXPECT_EQ(data::data_folder(env), std::string(c.data_home) + "/quarvel");
        EXPECT_EQ(data::backups_root(env), std::string(c.data_home) + "/quarvel-backups");
    }
}

// A writer and the readers beside it must agree on the gate; a relative folder would move
// with the current one, so none is used.
TEST(Places, TheReadersGatesLiveInTheStateFolder) {
    struct Case {
        std::map<std::string, std::string> vars;
        const char* gates;  // empty: none
    };
    const Case cases[] = {
        {{{"XDG_STATE_HOME", "/x/state/"}, {"HOME", "/home/ann"}}, "/x/state/quarvel/locks"},
        {{{"XDG_STATE_HOME", "state"}, {"HOME", "/home/ann/"}},
         "/home/ann/.local/state/quarvel/locks"},
        {{{"XDG_STATE_HOME", "state"}, {"HOME", "ann"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gates);
        EXPECT_EQ(data::gates_folder(data::read_settings(env_of(c.vars))), c.gates);
    }
}

TEST(Places, EveryCommandLooksHereThenWhereItIsToldThenInTheDataFolder) {
    using Looked = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        bool here;                         // the current folder holds a COINMSTR
        std::optional<std::string> named;  // QUARVEL_DATA
        bool in_named;                     // that folder holds a collection
        bool in_data_folder;               // the data folder holds a collection
        std::string folder;
        bool found;
        std::vector<std::string> looked;  // what the message names, in order
    };
    const std::string data = "/x/data/quarvel";
    const std::vector<Case> cases = {
        {true, "/coins", true, true, ".", true, {"the current folder"}},
        {false, "/coins", true, true, "/coins", true, {"the current folder", "$QUARVEL_DATA"}},
        {false, std::nullopt, false, true, data, true, {"the current folder", "the data folder"}},
        {false, std::nullopt, false, false, ".", false, {"the current folder", "the data folder"}},
        // The variable is taken as named, even where no collection is yet: the terminal
        // program's missing-master dialogue asks there, a subcommand says it found none, and
        // neither goes on to the data folder, which the user did not mean.
        {false, "/coins", false, true, "/coins", false, {"the current folder", "$QUARVEL_DATA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.named ? " named " + *c.named : ""));
        std::map<std::string, std::string> vars = {{"XDG_DATA_HOME", "/x/data"}};
        if (c.named) vars["QUARVEL_DATA"] = *c.named;
        const data::CollectionChoice choice = data::choose_collection(
            data::read_settings(env_of(vars)), [&](const std::string& folder) {
                if (folder == ".") return c.here;
                if (c.named && folder == *c.named) return c.in_named;
                return folder == data && c.in_data_folder;
            });
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.found, c.found);
        std::vector<std::string> looked;
        for (const auto& [what, folder] : choice.looked) looked.push_back(what);
        EXPECT_EQ(looked, c.looked);
    }
    // No home folder: the current folder, with no failure.
    const data::CollectionChoice nowhere = data::choose_collection(
        data::read_settings(env_of({})), [](const std::string&) { return false; });
    EXPECT_EQ(nowhere.folder, ".");
    EXPECT_FALSE(nowhere.found);
    EXPECT_EQ(nowhere.looked, (Looked{{"the current folder", "."}}));
}

// Here any COINMSTR is the collection (what it is, the command that opens it says); in
// another folder only a regular one chooses it, so a planted link or folder does not.
using PlacesTest = CliTest;
TEST_F(PlacesTest, OnlyARegularMasterFileChoosesAnotherFolder) {
    const std::filesystem::path there = root / "there";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& master)> make;
        bool chosen_here;
        bool chosen_there;
    };
    const std::vector<Case> cases = {
        {"none", [](const std::filesystem::path&) {}, false, false},
        {"a file", [&](const std::filesystem::path& m) { write_bytes(m, "x"); }, true, true},
        {"a link to a file",
         [&](const std::filesystem::path& m) {
             write_bytes(root / "elsewhere", "x");
             std::filesystem::create_symlink(root / "elsewhere", m);
         },
         true, false},
        {"a folder", [](const std::filesystem::path& m) { std::filesystem::create_directory(m); },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(there);
        std::filesystem::remove(root / "elsewhere");
        std::filesystem::create_directory(there);
        c.make(there / "COINMSTR");
        EXPECT_EQ(data::holds_master(*real_fs, there.string()), c.chosen_there);
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(there);
        const bool here = data::holds_master(*real_fs, ".");
        std::filesystem::current_path(before);
        EXPECT_EQ(here, c.chosen_here);
    }
}

TEST_F(BackupsFolderTest, AQuitBackupIsMadeReadBackAndTheEleventhRemovesTheOldest) {
    const backups::QuitBackup first = quit(christmas);
    ASSERT_EQ(first.result, backups::QuitBackup::Result::made) << first.reason;
    EXPECT_EQ(first.path, folder() + "/quarvel-backup-20261225-000000.tar.gz");
    EXPECT_EQ(first.files, 2u);
    EXPECT_EQ(backups::verify_backup(*real_fs, first.path), 2u);
    EXPECT_EQ(err.str(), "quarvel: backing up " + dir.string() + " ...\nquarvel: backup of " +
                             dir.string() + " in " + first.path + " (2 files)\n");
    // Private: the folder and the one above it.
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((root / "xdg" / "quarvel-backups").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A manual backup is never counted nor removed; one cut short while written is.
    write_bytes(folder() + "/quarvel-backup-20200101-000000-manual.tar.gz", "kept");
    write_bytes(folder() + "/quarvel-backup-20200101-000000.tar.gz.partial", "cut short");
    write_bytes(folder() + "/quarvel-backup-20200101-000001.tar.gz.0123456789ab.partial", "cut");
    for (int n = 1; n < 10; ++n)
        ASSERT_EQ(quit(christmas + n).result, backups::QuitBackup::Result::made);
    EXPECT_EQ(names().size(), 11u);
    const backups::QuitBackup eleventh = quit(christmas + 10);
    ASSERT_EQ(eleventh.result, backups::QuitBackup::Result::made);
    EXPECT_EQ(eleventh.removed, std::vector<std::string>{first.path});
    const std::vector<std::string> left = names();
    EXPECT_EQ(left.size(), 11u);
    EXPECT_EQ(left.front(), "quarvel-backup-20200101-000000-manual.tar.gz");
    EXPECT_EQ(left[1], "quarvel-backup-20261225-000001.tar.gz");
    EXPECT_EQ(left.back(), "quarvel-backup-20261225-000010.tar.gz");
}

TEST_F(BackupsFolderTest, HowManyAreKeptFollowsTheSetting) {
    vars["QUARVEL_BACKUPS"] = "2";
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    EXPECT_EQ(names(), (std::vector<std::string>{"quarvel-backup-20261225-000000-3.tar.gz",
                                                 "quarvel-backup-20261225-000000-4.tar.gz"}));
    // Not a number: the backup is made and nothing is removed.
    vars["QUARVEL_BACKUPS"] = "two";
    const backups::QuitBackup b = quit(christmas);
    ASSERT_EQ(b.result, backups::QuitBackup::Result::made);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_NE(err.str().find("QUARVEL_BACKUPS=two is not a number"), std::string::npos);
    // 0: none made, nothing said, none removed.
    vars["QUARVEL_BACKUPS"] = "0";
    EXPECT_EQ(quit(christmas).result, backups::QuitBackup::Result::off);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(BackupsFolderTest, NoBackupIsMadeWhereItCannotBeKeptApart) {
    struct Case {
        const char* what;
        std::function<void(BackupsFolderTest&)> arrange;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"inside the collection",
         [](BackupsFolderTest& t) { t.vars["XDG_DATA_HOME"] = (t.dir / "xdg").string(); },
         "is inside the collection folder"},
        {"a file where the folder goes",
         [](BackupsFolderTest& t) {
             std::filesystem::create_directories(t.root / "xdg");
             t.write_bytes(t.root / "xdg" / "quarvel-backups", "");
         },
         "quarvel-backups: not a folder"},
        {"a link where the folder goes",
         [](BackupsFolderTest& t) {
             std::filesystem::create_directories(t.root / "xdg" / "quarvel-backups");
             std::filesystem::create_directories(t.root / "elsewhere");
             std::filesystem::create_directory_symlink(t.root / "elsewhere", t.folder());
         },
         "cannot make the backups folder"},
        {"no home", [](BackupsFolderTest& t) { t.vars.clear(); }, "set XDG_DATA_HOME or HOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root / "xdg");
        std::filesystem::remove_all(root / "elsewhere");
        std::filesystem::remove_all(dir / "xdg");
        vars = {{"XDG_DATA_HOME", (root / "xdg").string()}};
        c.arrange(*this);
        const backups::QuitBackup b = quit(christmas);
        EXPECT_EQ(b.result, backups::QuitBackup::Result::not_made);
        EXPECT_NE(b.reason.find(c.reason), std::string::npos) << b.reason;
        EXPECT_NE(err.str().find("quarvel: no backup made: "), std::string::npos) << err.str();
        EXPECT_FALSE(
            std::filesystem::exists(root / "elsewhere" / "quarvel-backup-20261225-000000.tar.gz"));
    }
}

TEST_F(BackupsFolderTest, AFolderOfAnotherUserIsNeitherWrittenNorRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const std::string root_folder = (root / "xdg" / "quarvel-backups").string();
    for (const std::string& theirs : {folder(), root_folder}) {
        SCOPED_TRACE(theirs);
        // Another user's folder, open to all, with a newer backup of their own in it.
        const std::string planted = folder() + "/quarvel-backup-20301231-000000.tar.gz";
        std::filesystem::copy_file(folder() + "/quarvel-backup-20261225-000000.tar.gz", planted);
        ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        const std::vector<std::string> before = names();

        const backups::QuitBackup b = quit(christmas + 1);
        EXPECT_EQ(b.result, backups::QuitBackup::Result::not_made);
        EXPECT_NE(b.reason.find(theirs + ": belongs to another user (uid 65534)"),
                  std::string::npos)
            << b.reason;
        EXPECT_NE(b.reason.find("mv " + theirs + " " + theirs + ".other"), std::string::npos);
        EXPECT_EQ(names(), before);
        EXPECT_THROW(backups::latest_backup(env(), dir.string()), backups::Error);
        EXPECT_THROW(backups::list_backups(*real_fs, folder()), backups::Error);

        ASSERT_EQ(::chown(theirs.c_str(), 0, 0), 0);
        std::filesystem::remove(planted);
    }
    // One of this user's that others may write is closed again and used.
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    EXPECT_EQ(backups::latest_backup(env(), dir.string()),
              folder() + "/quarvel-backup-20261225-000000.tar.gz");
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(BackupsFolderTest, TheListingReadsEachBackupBackNewestFirst) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    write_coins("000010A1", {});
    write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(0, "DIME", "MERCURY", 10, "1916", "000010A1")});
    ASSERT_EQ(quit(christmas + 61).result, backups::QuitBackup::Result::made);
    // A damaged one is listed as such; what is not a backup is not listed.
    const std::string good = read_bytes(folder() + "/quarvel-backup-20261225-000000.tar.gz");
    // A byte of the compressed files changed (the archive is padded to whole blocks, so a cut
    // may take only padding and leave every file checking).
    std::string damaged = good;
    damaged[40] = static_cast<char>(damaged[40] ^ 0x5a);
    write_bytes(folder() + "/quarvel-backup-20261224-120000-manual.tar.gz", damaged);
    write_bytes(folder() + "/notes.txt", "x");
    write_bytes(folder() + "/quarvel-backup-20261225-000200.tar.gz.partial", "x");
    std::filesystem::create_symlink(folder() + "/quarvel-backup-20261225-000000.tar.gz",
                                    folder() + "/quarvel-backup-20261225-000300.tar.gz");

    const std::vector<backups::ListedBackup> listed = backups::list_backups(*real_fs, folder());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(backups::listing_line(listed[0]),
              "2026-12-25 00:01:01  3 files  " +
                  std::to_string(std::filesystem::file_size(listed[0].path)) + " bytes  " +
                  folder() + "/quarvel-backup-20261225-000101.tar.gz");
    EXPECT_EQ(listed[1].path, folder() + "/quarvel-backup-20261225-000000-2.tar.gz");
    EXPECT_EQ(listed[2].path, folder() + "/quarvel-backup-20261225-000000.tar.gz");
    EXPECT_EQ(listed[2].files, 2u);
    EXPECT_EQ(listed[3].when, "2026-12-24 12:00:00");
    EXPECT_FALSE(listed[3].files.has_value());
    EXPECT_EQ(listed[3].bytes, good.size());
    EXPECT_EQ(backups::listing_line(listed[3]).find("? files"), 21u);
    EXPECT_EQ(backups::latest_backup(env(), dir.string()), listed[0].path);
    // Another collection's folder is another folder.
    EXPECT_TRUE(
        backups::list_backups(*real_fs, backups::backups_folder(env(), root.string())).empty());
    EXPECT_THROW(backups::latest_backup(env(), root.string()), backups::Error);
}

// Within one second the order is fixed, so the listing and restore --latest agree from run
// to run: the later serial first, and at one serial the manual backup before the Quit one.
TEST_F(BackupsFolderTest, BackupsOfOneSecondAreOrderedTheSameEveryTime) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const std::string quit_one = folder() + "/quarvel-backup-20261225-000000.tar.gz";
    const std::string manual_one = folder() + "/quarvel-backup-20261225-000000-manual.tar.gz";
    std::filesystem::copy_file(quit_one, manual_one);
    EXPECT_EQ(backups::latest_backup(env(), dir.string()), manual_one);
    std::vector<std::string> paths;
    for (const auto& b : backups::list_backups(*real_fs, folder())) paths.push_back(b.path);
    EXPECT_EQ(paths, (std::vector<std::string>{manual_one, quit_one}));

    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const std::string quit_two = folder() + "/quarvel-backup-20261225-000000-2.tar.gz";
    EXPECT_EQ(backups::latest_backup(env(), dir.string()), quit_two);
}

// An old backup removed is removed for good: the folder is flushed after the removals, or a
// power cut could bring back what the count no longer allows.
TEST_F(BackupsFolderTest, TheRemovalOfOldBackupsIsFlushed) {
    vars["QUARVEL_BACKUPS"] = "1";
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    CallLog log(*real_fs);
    const backups::Job job{dir.string(), log, [](const std::string&) {}};
    const backups::QuitBackup b =
        backups::make_quit_backup(job, dir.string(), {}, env(), christmas);
    ASSERT_EQ(b.result, backups::QuitBackup::Result::made) << b.reason;
    ASSERT_EQ(b.removed,
              std::vector<std::string>{folder() + "/quarvel-backup-20261225-000000.tar.gz"});
    const long removed = log.find("remove " + b.removed[0]);
    ASSERT_GE(removed, 0);
    long flushed = -1;
    for (std::size_t i = static_cast<std::size_t>(removed); i < log.calls.size(); ++i)
        if (log.calls[i] == "flush-folder " + folder()) flushed = static_cast<long>(i);
    EXPECT_GT(flushed, removed);
}

TEST_F(BackupsFolderTest, ALostCollectionFolderStillFindsItsBackups) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const std::string before = folder();
    // Reached through a link, the real folder's backups.
    std::filesystem::create_directory_symlink(dir, root / "link");
    EXPECT_EQ(backups::backups_folder(env(), (root / "link").string()), before);
    EXPECT_EQ(backups::backups_folder(env(), (root / "link" / ".." / "collection").string()),
              before);
    std::filesystem::remove(root / "link");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(backups::backups_folder(env(), dir.string()), before);
    EXPECT_EQ(backups::latest_backup(env(), dir.string()),
              before + "/quarvel-backup-20261225-000000.tar.gz");
}

}  // namespace
}  // namespace quarvel::testing
