// Backups read as collection states: what they hold, how damage is named, what they record of
// themselves, the BACKUP argument, and the listing's figures and changes.
#include "backups/backup_state.h"

#include <sys/stat.h>

#include "backups/backup_reader.h"
#include "backups/backup_summary.h"
#include "backups/backup_writer.h"
#include "backups/backups_fixture.h"
#include "backups/restore.h"
#include "collection/collection_diff.h"

namespace quarvel::testing {
namespace {

class BackupStateTest : public BackupsFolderTest {
  public:
    std::string archive(const std::string& name = "b.tar.gz") { return (root / name).string(); }
    backups::Error read_error(const std::string& path) {
        try {
            backups::read_backup_state(fs, path);
        } catch (const backups::Error& e) {
            return e;
        }
        ADD_FAILURE() << path << " read as a whole backup";
        return backups::Error{backups::Kind::io, ""};
    }
    // Two coin files, the second with a count past what its file holds.
    void two_files() {
        write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(3, "FIVE CENTS", "BUFFALO", 5, "1913", "000005A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 2, 3, 1)});
        write_coins("000005A1", {coin("1913", "TYPE 1", "40", 1, 9.5f, 4)});
    }
};

TEST_F(BackupStateTest, ABackupReadsAsItsCollectionFolderReads) {
    two_files();
    const backups::Job job{dir.string(), fs};
    const std::size_t written = backups::write_backup(job, {}, archive(), christmas);
    const backups::BackupState state = backups::read_backup_state(fs, archive());
    const collection::Snapshot now = collection::snapshot_from_folder(fs, dir.string());
    EXPECT_EQ(state.files, written);
    EXPECT_TRUE(collection::diff_snapshots(now, state.snapshot).empty());
    EXPECT_EQ(collection::totals_of(state.snapshot), collection::totals_of(now));
    EXPECT_EQ(collection::totals_of(state.snapshot).records, 5);
    ASSERT_EQ(state.snapshot.damage.size(), 1u);
    EXPECT_EQ(state.snapshot.damage[0].kind, collection::DamageKind::count_past_file);
    // Written by `quarvel backup`'s engine: manual, at the time it was given.
    EXPECT_EQ(state.facts, (backups::ManifestFacts{"manual", christmas}));
}

// Another program may write the master file last, name files in code page 437 and add files
// no description names: the state is the master file's, and a drive folder's files are no
// part of it.
TEST_F(BackupStateTest, TheStateIsWhatTheMasterFileNamesWhereverItLies) {
    const std::string ecu =
        "\x90"
        "CU";
    const std::vector<data::CoinRecord> three = {coin("1901", "A", "12", 1, 1, 1),
                                                 coin("1902", "B", "12", 1, 2, 1),
                                                 coin("1903", "C", "12", 1, 4, 1)};
    write_archive(archive(), {{backups::member_name(ecu), bytes_of(three)},
                              {"000009A9", bytes_of(three)},
                              {"A/000001A1", bytes_of(three)},
                              {"archive-drive-B/" + backups::member_name(ecu), bytes_of(three)},
                              {"COINMSTR", bytes_of({description(2, "ECU", "", 1, "1901", ecu)})}});
    const backups::BackupState state = backups::read_backup_state(fs, archive());
    EXPECT_EQ(state.files, 5u);
    ASSERT_EQ(state.snapshot.files.size(), 1u);
    const collection::SnapshotFile& f = state.snapshot.files[0];
    EXPECT_EQ(f.name, ecu);
    ASSERT_EQ(f.records.size(), 2u);  // as far as the count reads, not the whole file
    EXPECT_EQ(f.records[1].variety.trimmed(), "B");
    EXPECT_TRUE(state.snapshot.damage.empty());
    EXPECT_EQ(collection::totals_of(state.snapshot).value, 3.0f);
}

TEST_F(BackupStateTest, DamageIsNamedAsPathMemberReason) {
    const std::string coins = bytes_of({coin("1859", "", "12", 1, 2, 1)});
    const std::vector<Member> files = {
        {"COINMSTR",
         bytes_of({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")})},
        {"000001A1", coins}};
    using Entries = std::vector<Member>;
    struct Case {
        const char* what;
        std::function<void(Entries&)> tamper;
        std::string expected;  // after "PATH: "
    };
    const std::vector<Case> cases = {
        {"a file that fails its sum", [](Entries& e) { e[3].bytes[0] ^= 1; },
         "000001A1: does not match its SHA-256 sum"},
        {"a file of another length", [](Entries& e) { e[3].bytes += "x"; },
         "000001A1: does not have the length the MANIFEST gives"},
        {"a file the MANIFEST does not list",
         [](Entries& e) {
             e.push_back({"000009A9", ""});
         },
         "000009A9: is not in the MANIFEST: it holds files the MANIFEST does not list"},
        {"a listed file missing", [](Entries& e) { e.pop_back(); },
         "000001A1: is in the MANIFEST but not in the archive"},
        {"sums that disagree", [](Entries& e) { e[1].bytes[0] ^= 1; },
         "SHA256SUMS: does not agree with the MANIFEST"},
        {"no MANIFEST first", [](Entries& e) { std::swap(e[0], e[1]); },
         "MANIFEST: no MANIFEST at its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_archive(archive(), files, {}, c.tamper);
        const backups::Error e = read_error(archive());
        EXPECT_EQ(e.kind, backups::Kind::damaged);
        EXPECT_EQ(e.message, archive() + ": " + c.expected);
    }
    // Bytes that are no tar.gz to their end: the library's reason, after the member it was
    // reading or had read last.
    write_archive(archive(), files);
    const std::string good = read_bytes(archive());
    const std::string broken[] = {"not an archive", good.substr(0, good.size() / 2)};
    for (const std::string& bytes : broken) {
        write_bytes(archive(), bytes);
        const backups::Error e = read_error(archive());
        EXPECT_EQ(e.kind, backups::Kind::damaged) << e.message;
        EXPECT_TRUE(e.message.starts_with(archive() + ": ")) << e.message;
        EXPECT_EQ(std::count(e.message.begin(), e.message.end(), ':'), 2) << e.message;
    }
    // A file that cannot be read is no damage of a backup.
    EXPECT_EQ(read_error(archive("missing.tar.gz")).kind, backups::Kind::io);
    std::filesystem::create_directory(archive("folder.tar.gz"));
    EXPECT_EQ(read_error(archive("folder.tar.gz")).kind, backups::Kind::io);
    // Nobody writes into this FIFO: opening it would wait for ever, in every reader of
    // backups, and through a link as well.
    ASSERT_EQ(::mkfifo(archive("fifo.tar.gz").c_str(), 0600), 0);
    std::filesystem::create_symlink(archive("fifo.tar.gz"), archive("link.tar.gz"));
    for (const std::string name : {"fifo.tar.gz", "link.tar.gz"}) {
        const std::string fifo = archive(name);
        const backups::Error read = read_error(fifo);
        EXPECT_EQ(read.kind, backups::Kind::io);
        EXPECT_EQ(data::describe(read), fifo + ": not a regular file, so no backup");
        EXPECT_THROW(backups::verify_backup(fs, fifo), backups::Error) << name;
        const backups::Job job{(root / "restored").string(), fs};
        try {
            backups::restore_backup(job, fifo);
            ADD_FAILURE() << name << " restored";
        } catch (const backups::Error& e) {
            EXPECT_EQ(data::describe(e), fifo + ": not a regular file, so no backup");
        }
        EXPECT_FALSE(std::filesystem::exists(root / "restored")) << name;
    }
}

// What a MANIFEST records of the backup is read, and restore passes over it as no file.
TEST_F(BackupStateTest, FactLinesSayWhatMadeABackupAndWhen) {
    const std::vector<Member> files = {
        {"COINMSTR",
         bytes_of({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")})},
        {"000001A1", bytes_of({coin("1859", "", "12", 1, 2, 1)})}};
    write_archive(archive(), files, "# kind: import\n# time: 1798156800.250000000\n# later: x\n");
    const backups::BackupState state = backups::read_backup_state(fs, archive());
    EXPECT_EQ(state.facts.kind, "import");
    EXPECT_EQ(state.facts.time, 1798156800);
    EXPECT_EQ(state.files, 2u);
    const backups::Job job{(root / "restored").string(), fs};
    EXPECT_EQ(backups::restore_backup(job, archive()), 2u);

    struct Case {
        const char* lines;
        backups::ManifestFacts facts;
    };
    const Case cases[] = {
        {"# kind: \x1b[2J\n# time: soon\n", {}},
        {"# kind: undo\n# kind: quit\n# time: -5\n", {"undo", -5}},
        {"# time: +5\n# time: 12.\n# time: 7\n", {std::nullopt, 7}},
        {"#kind: undo\n kind: undo\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(backups::manifest_facts(c.lines), c.facts) << c.lines;
}

TEST_F(BackupStateTest, ABackupArgumentIsAListedNumberOrAPath) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    ASSERT_EQ(quit(christmas + 60).result, backups::QuitBackup::Result::made);
    const std::string newest = folder() + "/quarvel-backup-20261225-000100.tar.gz";
    const std::string older = folder() + "/quarvel-backup-20261225-000000.tar.gz";
    struct Case {
        std::string argument, path;
    };
    const Case cases[] = {{"1", newest},  {"01", newest}, {"2", older},
                          {"./1", "./1"}, {"-1", "-1"},   {"1.tar.gz", "1.tar.gz"}};
    for (const Case& c : cases)
        EXPECT_EQ(backups::backup_argument(fs, folder(), c.argument), c.path) << c.argument;
    for (const char* past : {"0", "3", "99999999999999999999999"}) {
        try {
            backups::backup_argument(fs, folder(), past);
            ADD_FAILURE() << past;
        } catch (const backups::Error& e) {
            EXPECT_EQ(e.kind, backups::Kind::io);
            EXPECT_NE(e.message.find("holds 2 backups"), std::string::npos) << e.message;
        }
    }
    EXPECT_THROW(backups::backup_argument(fs, (root / "none").string(), "1"), backups::Error);
}

// Each backup's changes are against the one before it that reads; a damaged one shows why.
TEST_F(BackupStateTest, TheListingSaysWhatChangedSinceTheBackupBefore) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(37, "DIME", "MERCURY", 10, "1916", "000010A2")});
    write_coins("000010A2", numbered_coins(37, 1916));
    ASSERT_EQ(quit(christmas + 60).result, backups::QuitBackup::Result::made);
    write_bytes(folder() + "/quarvel-backup-20261225-000130.tar.gz", "not an archive");
    write_coins("000010A2", [] {
        std::vector<data::CoinRecord> sorted = numbered_coins(37, 1916);
        std::reverse(sorted.begin(), sorted.end());
        return sorted;
    }());
    ASSERT_EQ(quit(christmas + 120).result, backups::QuitBackup::Result::made);

    const std::vector<backups::ListedSummary> listed = backups::summarize_backups(fs, folder());
    ASSERT_EQ(listed.size(), 4u);
    std::vector<std::vector<std::string>> changes;
    for (const backups::ListedSummary& b : listed)
        changes.push_back(collection::diff_lines(b.changes));
    using Lines = std::vector<std::string>;
    EXPECT_EQ(changes[0], Lines{"~ 000010A2  DIME MERCURY  sorted, no record changed"});
    EXPECT_EQ(changes[1], Lines{});
    EXPECT_EQ(changes[2], Lines{"+ 000010A2  DIME MERCURY  37 records"});
    EXPECT_EQ(changes[3], Lines{});
    EXPECT_FALSE(listed[1].summary.files);
    EXPECT_NE(listed[1].summary.fault.find(": "), std::string::npos) << listed[1].summary.fault;
    EXPECT_EQ(listed[0].summary.kind, "quit");
    EXPECT_EQ(listed[0].summary.recorded, christmas + 120);
    EXPECT_EQ(listed[0].summary.files, 3u);
    EXPECT_EQ(listed[0].summary.totals.records, 38);
    EXPECT_EQ(listed[3].summary.totals.records, 1);
    EXPECT_EQ(listed[3].summary.totals.value, 2.0f);
}

}  // namespace
}  // namespace quarvel::testing
