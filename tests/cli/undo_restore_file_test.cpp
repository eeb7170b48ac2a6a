// quarvel restore --file and quarvel undo on a collection with a backups folder: a file
// deleted by mistake comes back, an import run twice is undone byte for byte, the choice of
// what an undo goes back to, and every refusal with its status.
#include <fstream>

#include "backups/backups_fixture.h"
#include "backups/undo.h"
#include "data/collection_change.h"
#include "data/directory_lock.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

class UndoRestoreFileTest : public BackupCommandsTest {
  public:
    void SetUp() override {
        BackupCommandsTest::SetUp();
        fs::remove(dir / "000001A1");
        write_master({data::FileDescription::blank()});
        csv = (root / "coins.csv").string();
        std::ofstream f(csv);
        f << "file,denomination,series,face_value,first_year,date,variety,grade,quantity,value,"
             "cost\n";
        const struct {
            const char *file, *denomination, *series, *face, *year;
            int count;
        } files[] = {{"000005A1", "FIVE CENTS", "JEFFERSON", "0.05", "1938", 40},
                     {"000010A2", "DIME", "MERCURY", "0.10", "1916", 37},
                     {"000025A1", "QUARTER", "WASHINGTON", "0.25", "1932", 50},
                     {"000001A1", "CENT", "LINCOLN", "0.01", "1909", 64}};
        for (const auto& d : files)
            for (int i = 0; i < d.count; ++i)
                f << d.file << ',' << d.denomination << ',' << d.series << ',' << d.face << ','
                  << d.year << ',' << 1900 + i << "-D,V" << i << ",65,1," << i + 1 << ".00," << i
                  << ".50\n";
    }
    int import(bool again = false) {
        std::vector<std::string> args = {"--data", dir.string(), "import", csv};
        if (again) args.push_back("--allow-duplicates");
        return run(args);
    }
    // What Delete One File leaves: the description taken out, those after it moved up, a
    // blank one at the end, the coin file removed.
    void delete_one_file(const std::string& name) {
        std::string master = read_bytes(dir / "COINMSTR");
        for (std::size_t at = 0; at + 68 <= master.size(); at += 68) {
            if (master.substr(at + 60, 8) != name) continue;
            master.erase(at, 68);
            master += bytes_of({data::FileDescription::blank()});
            break;
        }
        write_bytes(dir / "COINMSTR", master);
        fs::remove(dir / name);
    }
    int records_in(const std::string& name) {
        return static_cast<int>(fs::file_size(dir / name) / 40);
    }
    std::string last_line() {
        std::string s = out.str();
        if (!s.empty()) s.pop_back();
        return s.substr(s.rfind('\n') + 1);
    }
    std::string csv;
};

TEST_F(UndoRestoreFileTest, AFileDeletedByMistakeComesBackWithEveryRecord) {
    ASSERT_EQ(import(), 0) << err.str();
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    delete_one_file("000010A2");
    ASSERT_EQ(quit(christmas + 60).result, backups::QuitBackup::Result::made);
    const auto deleted = snapshot();

    ASSERT_EQ(run({"--data", dir.string(), "restore", "--file", "000010A2"}), 0) << err.str();
    EXPECT_EQ(records_in("000010A2"), 37);
    EXPECT_NE(out.str().find("restored 000010A2 (37 records)"), std::string::npos) << out.str();
    EXPECT_EQ(last_line(), "changed in " + fs::absolute(dir).string());
    // Into the blank place Delete One File left at the end; the others stay where they are.
    const std::string master = read_bytes(dir / "COINMSTR");
    ASSERT_EQ(master.size(), 4u * 68);
    EXPECT_EQ(master.substr(3 * 68 + 60, 8), "000010A2");
    EXPECT_EQ(master.substr(0, 3 * 68), deleted.at("COINMSTR").substr(0, 3 * 68));
    // Nothing else in the folder changed, and no scratch name or journal is left.
    auto now = snapshot();
    now.erase("000010A2");
    now.erase("COINMSTR");
    auto before = deleted;
    before.erase("COINMSTR");
    EXPECT_EQ(now, before);

    // A second time: the same records are there already.
    const auto restored = snapshot();
    ASSERT_EQ(run({"--data", dir.string(), "restore", "--file", "000010A2"}), 0) << err.str();
    EXPECT_NE(out.str().find("already; nothing written"), std::string::npos) << out.str();
    EXPECT_EQ(snapshot(), restored);
}

TEST_F(UndoRestoreFileTest, RestoreFileRefusesOrRenamesWhatTheCollectionHoldsNow) {
    ASSERT_EQ(import(), 0) << err.str();
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const std::string args_dir = dir.string();
    // The backups around each change come first in the listing: this one is named by path.
    const std::string first = folder() + "/quarvel-backup-20261225-000000.tar.gz";

    // Not in any backup.
    EXPECT_EQ(run({"--data", args_dir, "restore", "--file", "000050A1"}), 1);
    EXPECT_EQ(err.str(), "quarvel restore: no backup of " + args_dir + " holds 000050A1\n");

    // The same series with other records: refused unless --replace, which rewrites in place.
    write_coins("000005A1", {coin("1999", "", "60", 1, 1, 1)});
    const auto changed = snapshot();
    EXPECT_EQ(run({"--data", args_dir, "restore", "--file", "000005A1"}), 73);
    EXPECT_NE(err.str().find("--replace"), std::string::npos) << err.str();
    EXPECT_EQ(snapshot(), changed);
    ASSERT_EQ(run({"--data", args_dir, "restore", "--file", "000005A1", "--replace", first}), 0)
        << err.str();
    EXPECT_EQ(records_in("000005A1"), 40);
    EXPECT_EQ(read_bytes(dir / "COINMSTR"), changed.at("COINMSTR"));  // the count was 40

    // NAME holds another series now: back under the next name of the rule, or under --as.
    delete_one_file("000010A2");
    write_coins("000010A2", {coin("1946", "", "63", 1, 1, 1)});
    std::string master = read_bytes(dir / "COINMSTR");
    master.replace(3 * 68, 68,
                   bytes_of({description(1, "DIME", "ROOSEVELT", 0.1f, "1946", "000010A2")}));
    write_bytes(dir / "COINMSTR", master);
    ASSERT_EQ(run({"--data", args_dir, "restore", "--file", "000010A2", first}), 0) << err.str();
    EXPECT_NE(out.str().find("000010A2 names another file now; restored 000010A3 (37 records)"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(records_in("000010A3"), 37);
    EXPECT_EQ(records_in("000010A2"), 1);
    const auto renamed = snapshot();
    EXPECT_EQ(run({"--data", args_dir, "restore", "--file", "000010A2", "--as", "000010A3", first}),
              73);
    EXPECT_NE(err.str().find("--as 000010A3: that name is in use"), std::string::npos) << err.str();
    EXPECT_EQ(snapshot(), renamed);
    EXPECT_EQ(run({"--data", args_dir, "restore", "--file", "000025A1", "--as", "000010A3", first}),
              0)
        << err.str();  // the same records are there under its own name
    ASSERT_EQ(run({"--data", args_dir, "restore", "--file", "000010A2", "--as", "DIMES", first}), 0)
        << err.str() << out.str();
    EXPECT_EQ(records_in("DIMES"), 37);
    EXPECT_EQ(run({"--data", args_dir, "restore", "--file", "000010A2", "--as", "DIMES", first}),
              73);
    EXPECT_EQ(run({"--data", args_dir, "restore", "--as", "X", first}), 2);
}

TEST_F(UndoRestoreFileTest, UndoAfterADoubleImportGivesBackTheCollectionByteForByte) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    ASSERT_EQ(import(), 0) << err.str();
    ASSERT_EQ(quit(christmas + 60).result, backups::QuitBackup::Result::made);
    const auto once = snapshot();
    ASSERT_EQ(import(true), 0) << err.str();
    ASSERT_EQ(quit(christmas + 120).result, backups::QuitBackup::Result::made);
    const auto twice = snapshot();

    ASSERT_EQ(run({"--data", dir.string(), "undo", "--dry-run"}), 0) << err.str();
    EXPECT_EQ(snapshot(), twice);
    EXPECT_NE(out.str().find("~ 000010A2  DIME MERCURY  37 removed"), std::string::npos)
        << out.str();
    EXPECT_EQ(last_line(), "nothing changed (--dry-run) in " + fs::absolute(dir).string());

    ASSERT_EQ(run({"--data", dir.string(), "undo"}), 0) << err.str();
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(last_line(), "5 files put back, 0 files removed in " + fs::absolute(dir).string());
    // Back to the empty collection, by number: the files the import made are removed.
    ASSERT_EQ(run({"--data", dir.string(), "undo", "--dry-run"}), 0) << err.str();
    const std::string newest_first = out.str();
    ASSERT_EQ(run({"--data", dir.string(), "diff", "1"}), 0) << err.str();
    ASSERT_EQ(run({"--data", dir.string(), "backups"}), 0) << err.str();
    const std::size_t empty_at = out.str().find("  0 records");
    ASSERT_NE(empty_at, std::string::npos) << out.str();
    const std::string line_start = out.str().substr(out.str().rfind('\n', empty_at) + 1);
    const std::string number = line_start.substr(0, line_start.find(' '));
    ASSERT_EQ(run({"--data", dir.string(), "undo", number}), 0) << err.str();
    EXPECT_EQ(last_line(), "1 file put back, 4 files removed in " + fs::absolute(dir).string());
    auto now = snapshot();
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.count("COINMSTR"), 1u);
}

TEST_F(UndoRestoreFileTest, UndoLeavesDriveFoldersElsewhereAndPutsBackThoseInside) {
    fs::create_directories(dir / "A");
    write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, ' '));
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, 'x'));
    write_bytes(dir / "A" / "000050A1.NDX", std::string(40, 'y'));
    ASSERT_EQ(run({"--data", dir.string(), "undo", "1"}), 0) << err.str();
    EXPECT_EQ(read_bytes(dir / "A" / "COINMSTR.NDX"), std::string(68, ' '));
    EXPECT_FALSE(fs::exists(dir / "A" / "000050A1.NDX"));

    const fs::path elsewhere = root / "stick";
    fs::create_directories(elsewhere);
    write_bytes(elsewhere / "COINMSTR.NDX", "kept");
    vars["QUARVEL_DRIVE_A"] = elsewhere.string();
    write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, 'x'));
    ASSERT_EQ(run({"--data", dir.string(), "undo", "3"}), 0) << err.str();
    EXPECT_NE(err.str().find("drive folder A (" + elsewhere.string() +
                             ") lies outside the collection folder and is left as it is"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(read_bytes(dir / "A" / "COINMSTR.NDX"), std::string(68, 'x'));
    EXPECT_EQ(read_bytes(elsewhere / "COINMSTR.NDX"), "kept");
}

TEST_F(UndoRestoreFileTest, WritersRefuseAJournalTheyCannotFollowAndFinishOneCutShort) {
    ASSERT_EQ(import(), 0) << err.str();
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    // A journal naming a file outside the collection: nobody follows it.
    write_bytes(dir / "COINMSTR.JNL", data::sealed_journal("remove 3 ../elsewhere\n") +
                                          std::string(data::journal_commit_mark));
    const auto held = snapshot();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"import", csv, "--allow-duplicates"},
          std::vector<std::string>{"undo", "1"},
          std::vector<std::string>{"revalue", "--percent", "10"},
          std::vector<std::string>{"restore", "--file", "000010A2"}}) {
        std::vector<std::string> args = {"--data", dir.string()};
        args.insert(args.end(), command.begin(), command.end());
        EXPECT_EQ(run(args), 65) << command[0];
        EXPECT_NE(err.str().find("COINMSTR.JNL"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("nothing was changed"), std::string::npos) << err.str();
        EXPECT_EQ(snapshot(), held) << command[0];
    }
    // A committed change that a crash cut short is made whole before the command reads.
    write_bytes(dir / "COINMSTR.J1", "");
    write_bytes(dir / "COINMSTR.JNL", data::sealed_journal("remove 3 000010A2\n") +
                                          std::string(data::journal_commit_mark));
    fs::remove(dir / "COINMSTR.J1");
    // The file is gone before the restore looks: its description counts records it lacks.
    ASSERT_EQ(run({"--data", dir.string(), "restore", "--file", "000010A2", "--replace"}), 0)
        << err.str();
    EXPECT_NE(err.str().find("finished a change that was cut short after it was made"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(dir / "COINMSTR.JNL"));
    EXPECT_EQ(records_in("000010A2"), 37);
}

TEST_F(UndoRestoreFileTest, UndoAndRestoreFileWaitForTheFolderInUse) {
    ASSERT_EQ(import(), 0) << err.str();
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    const auto held = data::lock_directory(fs::absolute(dir).string());
    ASSERT_TRUE(held);
    const auto before = snapshot();
    EXPECT_EQ(run({"--data", dir.string(), "undo", "1"}), 75);
    EXPECT_EQ(run({"--data", dir.string(), "restore", "--file", "000010A2"}), 75);
    EXPECT_EQ(snapshot(), before);
}

// Newest first: S states by name.
TEST(UndoTarget, GoesOneChangeFurtherBackAtEachUndo) {
    const backups::StateSums s0 = {{"COINMSTR", "0"}}, s1 = {{"COINMSTR", "1"}},
                             s2 = {{"COINMSTR", "2"}};
    const auto made = [](backups::StateSums s) { return backups::UndoCandidate{false, s}; };
    const auto undo = [](backups::StateSums s) { return backups::UndoCandidate{true, s}; };
    const struct {
        const char* what;
        std::vector<backups::UndoCandidate> backups;
        backups::StateSums now;
        std::optional<std::size_t> target;
    } cases[] = {
        {"the state before the last change", {made(s2), made(s1), made(s0)}, s2, 1},
        {"a change after the newest backup", {made(s1), made(s0)}, s2, 0},
        {"a second undo passes over what the first undid",
         {undo(s1), undo(s2), made(s2), made(s1), made(s0)},
         s1,
         4},
        {"a damaged backup is passed over", {made(s2), {false, std::nullopt}, made(s0)}, s2, 2},
        {"nothing older", {made(s2), undo(s1)}, s2, std::nullopt},
        {"no backups", {}, s0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backups::undo_target(c.backups, c.now), c.target) << c.what;
}

}  // namespace
}  // namespace quarvel::testing
