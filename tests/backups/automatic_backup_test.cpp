// The backups made around every change: what each records of itself, when a backup before a
// change is needed (the comparison with the newest one), what is said when one cannot be
// made, a clock set back or a change of zone, and import's backups before and after.
#include "backups/automatic_backup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backups/backup_reader.h"
#include "backups/backups_fixture.h"
#include "backups/rotation.h"
#include "backups/sha256.h"
#include "cli/import.h"
#include "cli/revalue.h"
#include "collection/snapshot.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr backups::UtcNanos second = backups::nanos_per_second;
const backups::UtcNanos christmas_ns = static_cast<backups::UtcNanos>(christmas) * second;

class AutomaticBackupTest : public BackupsFolderTest {
  public:
    backups::Automatic automatic() {
        return {dir.string(), {}, env(), [this] { return clock; }};
    }
    backups::Job job() {
        return {dir.string(), fs, [this](const std::string& line) { err << line << '\n'; }};
    }
    backups::AutomaticBackup after(backups::MadeBy by) {
        err.str("");
        return backups::back_up_after_change(job(), automatic(), by);
    }
    backups::AutomaticBackup before(backups::MadeBy by = backups::MadeBy::before_session) {
        err.str("");
        return backups::ensure_backed_up(job(), automatic(), by);
    }
    // The backups of the folder, newest first by the time inside.
    std::vector<backups::DatedBackup> dated() { return backups::backups_by_time(fs, folder()); }
    // Sets the modification time of a file of the collection, in seconds.
    void touch(const std::string& name, std::int64_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    }

    backups::UtcNanos clock = christmas_ns + second / 2;
};

TEST_F(AutomaticBackupTest, EachBackupRecordsWhatMadeItWhenItsTotalsAndEachFilesTime) {
    const backups::AutomaticBackup made = after(backups::MadeBy::import);
    ASSERT_EQ(made.result, backups::AutomaticBackup::Result::made) << made.reason;
    const backups::ManifestSummary s = backups::read_manifest_summary(*real_fs, made.path);
    EXPECT_EQ(s.facts.made_by, backups::MadeBy::import);
    EXPECT_TRUE(s.kind_recorded && s.time_recorded);
    EXPECT_EQ(s.facts.made, clock);
    ASSERT_TRUE(s.facts.totals.has_value());
    EXPECT_EQ(*s.facts.totals,
              collection::totals_of(collection::snapshot_from_folder(*real_fs, dir.string())));
    EXPECT_EQ(s.facts.totals->records, 1);
    ASSERT_EQ(s.files.size(), 2u);
    for (const backups::Listed& f : s.files) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / f.name).c_str(), &st), 0);
        EXPECT_EQ(f.modified_ns,
                  std::int64_t{st.st_mtim.tv_sec} * second + std::int64_t{st.st_mtim.tv_nsec})
            << f.name;
        EXPECT_EQ(f.length, static_cast<std::uint64_t>(st.st_size));
    }
    // The head alone says what made it and when, and restore's own reading takes it whole.
    const backups::ManifestSummary head = backups::read_manifest_head(*real_fs, made.path);
    EXPECT_EQ(head.facts.made_by, backups::MadeBy::import);
    EXPECT_EQ(head.facts.made, clock);
    EXPECT_EQ(backups::verify_backup(*real_fs, made.path), 2u);

    // A backup written before these lines: its kind by its name, its time from its archive.
    const std::string older = QUARVEL_TEST_DATA "/older_backup.tar.gz";
    for (const char* name : {"quarvel-backup-20261225-022017.tar.gz",
                             "quarvel-backup-20261225-022017-manual.tar.gz"}) {
        SCOPED_TRACE(name);
        fs::copy_file(older, root / name);
        const backups::ManifestSummary o = backups::read_manifest_summary(*real_fs, root / name);
        EXPECT_EQ(o.facts.made_by, std::string(name).find("manual") == std::string::npos
                                       ? backups::MadeBy::quit
                                       : backups::MadeBy::manual);
        EXPECT_FALSE(o.kind_recorded || o.time_recorded);
        EXPECT_EQ(o.facts.made, backups::UtcNanos{1798165217} * second);
        EXPECT_FALSE(o.facts.totals.has_value());
        EXPECT_EQ(o.files.size(), 10u);
        EXPECT_FALSE(o.files.front().modified_ns.has_value());
    }
    // Not a backup's start: refused as damaged, never read as one.
    write_bytes(root / "not.tar.gz", std::string(600, 'x'));
    try {
        backups::read_manifest_summary(*real_fs, (root / "not.tar.gz").string());
        ADD_FAILURE() << "read";
    } catch (const backups::Error& e) {
        EXPECT_EQ(e.kind, backups::Kind::damaged);
    }
}

TEST_F(AutomaticBackupTest, ABackupBeforeIsMadeOnlyWhenTheNewestDoesNotHoldTheCollection) {
    struct Case {
        const char* what;
        std::function<void(AutomaticBackupTest&)> change;
        bool backup;
    };
    const Case cases[] = {
        {"nothing changed", [](AutomaticBackupTest&) {}, false},
        // Written again with the same bytes: the times differ, the sums decide.
        {"the same bytes at another time",
         [](AutomaticBackupTest& t) { t.touch("000001A1", 1700000000); }, false},
        {"other bytes of the same length",
         [](AutomaticBackupTest& t) {
             t.write_coins("000001A1", {coin("1859", "", "12", 2, 2, 1)});
             t.touch("000001A1", 1700000000);
         },
         true},
        {"a record added",
         [](AutomaticBackupTest& t) {
             t.write_coins("000001A1",
                           {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "", 1, 1, 1)});
         },
         true},
        {"a coin file more",
         [](AutomaticBackupTest& t) {
             t.write_coins("000010A1", {});
             t.write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                             description(0, "DIME", "MERCURY", 10, "1916", "000010A1")});
         },
         true},
        {"a coin file deleted", [](AutomaticBackupTest& t) { fs::remove(t.dir / "000001A1"); },
         true},
        {"a file in a drive folder",
         [](AutomaticBackupTest& t) {
             fs::create_directories(t.dir / "A");
             t.write_bytes(t.dir / "A" / "COINMSTR.NDX", "");
         },
         true},
        {"no backup at all", [](AutomaticBackupTest& t) { fs::remove_all(t.folder()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetUp();
        fs::remove_all(folder());
        ASSERT_EQ(after(backups::MadeBy::quit).result, backups::AutomaticBackup::Result::made);
        c.change(*this);
        clock += second;
        const backups::AutomaticBackup b = before();
        if (!c.backup) {
            EXPECT_EQ(b.result, backups::AutomaticBackup::Result::not_needed);
            EXPECT_EQ(err.str(), "");
            EXPECT_EQ(dated().size(), 1u);
            // And the next start finds the same.
            EXPECT_EQ(before().result, backups::AutomaticBackup::Result::not_needed);
            continue;
        }
        ASSERT_EQ(b.result, backups::AutomaticBackup::Result::made) << b.reason;
        EXPECT_EQ(err.str(), "quarvel: backing up " + dir.string() +
                                 " as it was before this session ...\n" + b.message(dir.string()) +
                                 "\n");
        EXPECT_EQ(dated().front().path, b.path);
        EXPECT_EQ(dated().front().made_by, backups::MadeBy::before_session);
        // Now the newest holds it.
        EXPECT_EQ(before().result, backups::AutomaticBackup::Result::not_needed);
    }
}

TEST_F(AutomaticBackupTest, ABackupThatCannotBeMadeSaysWhereAndWhyAndNothingIsWritten) {
    fs::create_directories(root / "xdg");
    write_bytes(root / "xdg" / "quarvel-backups", "");
    const auto files = snapshot();
    for (backups::MadeBy by : {backups::MadeBy::before_session, backups::MadeBy::before_change}) {
        const backups::AutomaticBackup b = before(by);
        EXPECT_EQ(b.result, backups::AutomaticBackup::Result::not_made);
        EXPECT_EQ(b.folder, folder());
        EXPECT_EQ(b.message(dir.string()),
                  std::string(by == backups::MadeBy::before_session
                                  ? "quarvel: no backup before this session: "
                                  : "quarvel: no backup before this change: ") +
                      folder() + ": " + b.reason);
        EXPECT_NE(b.reason.find("quarvel-backups: not a folder"), std::string::npos) << b.reason;
        EXPECT_EQ(snapshot(), files);
    }
    // Off: nothing made, nothing said.
    vars["QUARVEL_BACKUPS"] = "0";
    EXPECT_EQ(before().result, backups::AutomaticBackup::Result::off);
    EXPECT_EQ(after(backups::MadeBy::import).result, backups::AutomaticBackup::Result::off);
    EXPECT_EQ(err.str(), "");
}

TEST_F(AutomaticBackupTest, AClockSetBackOrAChangeOfZoneNeverLosesTheBackupJustMade) {
    vars["QUARVEL_BACKUPS"] = "3";
    for (int h = 0; h < 3; ++h) {
        clock = christmas_ns + h * 3600 * second;
        ASSERT_EQ(after(backups::MadeBy::quit).result, backups::AutomaticBackup::Result::made);
    }
    // The clock set back a day: the new backup is not taken for the oldest, and is still
    // the newest, for restore --latest and for the next start.
    clock = christmas_ns - 24 * 3600 * second;
    const backups::AutomaticBackup back = after(backups::MadeBy::quit);
    ASSERT_EQ(back.result, backups::AutomaticBackup::Result::made) << back.reason;
    EXPECT_TRUE(fs::exists(back.path));
    EXPECT_EQ(back.removed.size(), 1u);
    EXPECT_EQ(dated().front().path, back.path);
    EXPECT_EQ(backups::latest_backup(env(), dir.string()), back.path);
    // A zone five hours behind: the names run backwards, the times inside do not.
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    clock = christmas_ns + 3 * 3600 * second;
    const backups::AutomaticBackup zoned = after(backups::MadeBy::quit);
    ASSERT_EQ(zoned.result, backups::AutomaticBackup::Result::made) << zoned.reason;
    EXPECT_TRUE(fs::exists(zoned.path));
    EXPECT_EQ(backups::latest_backup(env(), dir.string()), zoned.path);
    EXPECT_EQ(dated().size(), 3u);
}

// Import's backups go where the command line puts them: the process's own data folder.
class ImportBackupsTest : public AutomaticBackupTest {
  public:
    void SetUp() override {
        AutomaticBackupTest::SetUp();
        vars["XDG_DATA_HOME"] = std::getenv("XDG_DATA_HOME");
        fs::remove_all(folder());
    }
    int import(const std::string& rows, bool dry_run = false) {
        in.clear();
        in.str(
            "file,denomination,series,face_value,first_year,record,date,variety,grade,"
            "grade_name,quantity,value,cost\n" +
            rows);
        cli::ImportOptions o;
        o.input = "-";
        o.dry_run = dry_run;
        return cli::run_import(context(), o);
    }
    std::string master_sum(const std::string& path) {
        for (const backups::Listed& f : backups::read_manifest_summary(*real_fs, path).files)
            if (f.name == "COINMSTR") return f.sum;
        return {};
    }
};

const std::string new_row = ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n";

TEST_F(ImportBackupsTest, AnImportIsBackedUpBeforeAndAfterItsChangeOnly) {
    const std::string master_before = backups::sha256_hex(read_bytes(dir / "COINMSTR"));
    ASSERT_EQ(import(new_row), 0) << err.str();
    std::vector<backups::DatedBackup> found = dated();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].made_by, backups::MadeBy::import);
    EXPECT_EQ(found[1].made_by, backups::MadeBy::before_change);
    EXPECT_EQ(master_sum(found[1].path), master_before);
    EXPECT_EQ(master_sum(found[0].path), backups::sha256_hex(read_bytes(dir / "COINMSTR")));
    const std::string shown = fs::canonical(dir).string();
    EXPECT_EQ(err.str(), "quarvel: backing up " + shown + " as it was before this change ...\n" +
                             "quarvel: backup of " + shown + " in " + found[1].path +
                             " (2 files)\nquarvel: backing up " + shown +
                             " ...\nquarvel: backup of " + shown + " in " + found[0].path +
                             " (3 files)\n");
    // The newest holds the collection now: the next import needs no backup before it.
    ASSERT_EQ(import(",DIME,MERCURY,10,1916,,1917,,,,1,2,1\n"), 0) << err.str();
    found = dated();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].made_by, backups::MadeBy::import);
    EXPECT_EQ(found[1].made_by, backups::MadeBy::import);
    // A dry run and a refused import make none.
    EXPECT_EQ(import(",DIME,MERCURY,10,1916,,1918,,,,1,2,1\n", true), 0) << err.str();
    EXPECT_EQ(import(",DIME,MERCURY,10,1916,,1917,,,,1,2,1\n"), cli::status::data_error);
    EXPECT_EQ(import("000001A1,,,,,,1859,,XX,,1,2,1\n"), cli::status::data_error);
    EXPECT_EQ(dated().size(), 3u);
    EXPECT_EQ(err.str().find("backing up"), std::string::npos) << err.str();
}

TEST_F(ImportBackupsTest, RevalueIsBackedUpBeforeAndAfterItsChangeOnly) {
    cli::RevalueOptions o;
    o.percent = "10";
    o.dry_run = true;
    ASSERT_EQ(cli::run_revalue(context(), o), 0) << err.str();
    EXPECT_TRUE(dated().empty());
    o.dry_run = false;
    const std::string coins_before = backups::sha256_hex(read_bytes(dir / "000001A1"));
    ASSERT_EQ(cli::run_revalue(context(), o), 0) << err.str();
    const std::vector<backups::DatedBackup> found = dated();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].made_by, backups::MadeBy::revalue);
    EXPECT_EQ(found[1].made_by, backups::MadeBy::before_change);
    for (const backups::Listed& f : backups::read_manifest_summary(*real_fs, found[1].path).files) {
        if (f.name == "000001A1") {
            EXPECT_EQ(f.sum, coins_before);
        }
    }
}

TEST_F(ImportBackupsTest, ABackupsFolderThatCannotBeUsedMakesImportChangeNothing) {
    const fs::path backups_root = fs::path(folder()).parent_path();
    fs::remove_all(backups_root);
    write_bytes(backups_root, "");
    const auto files = snapshot();
    EXPECT_EQ(import(new_row), cli::status::io_error);
    EXPECT_EQ(snapshot(), files);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("no backup before this change: " + folder() + ": "), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("not a folder; nothing was changed"), std::string::npos) << err.str();
    fs::remove(backups_root);
}

}  // namespace
}  // namespace quarvel::testing
