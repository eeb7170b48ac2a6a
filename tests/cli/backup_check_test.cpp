// Check finds each fault a fixture plants and changes nothing; backup and restore give back
// the same files, and restore refuses an archive that was tampered with before it writes.
#include <archive.h>
#include <archive_entry.h>

#include <cmath>

#include "backups/backup_writer.h"
#include "backups/sha256.h"
#include "cli/backup.h"
#include "cli/check.h"
#include "cli/cli_fixture.h"
#include "data/directory_lock.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Each test starts from the same small collection, which SetUp leaves free of findings, and then
// changes the files or the archive made from them. Results are read from the return code and from
// the out and err text, and the folder contents are compared through snapshot().
class BackupCheckTest : public CliTest {
  public:
    // Writes five files: COINMSTR, 000001A1 and 000010A1 at the top, and COINMSTR.NDX and
    // 000050A1.NDX under A. The first argument of each description matches the number of coins
    // written to its file, 2 and 1 at the top and 1 under A, so a run of check() on this state
    // must report nothing. The "5 files" expected from a backup depends on this set.
    void SetUp() override {
        write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 1, 3, 2)});
        write_coins("000010A1", {coin("1916", "", "60", 1, 10, 5)});
        std::filesystem::create_directories(dir / "A");
        write_master({description(1, "HALF", "WALKING", 50, "1916", "000050A1")}, dir / "A");
        // write_master leaves its file as COINMSTR, so the copy under A gets its .NDX ending by a
        // rename. The coin file takes its ending directly from the name passed, while the
        // description still says 000050A1 without it.
        std::filesystem::rename(dir / "A" / "COINMSTR", dir / "A" / "COINMSTR.NDX");
        write_coins("000050A1.NDX", {coin("1916", "", "40", 1, 50, 20)}, dir / "A");
    }
    int check() {
        cli::CheckOptions o;
        return cli::run_check(context(), o);
    }
    // Rewrites an archive, letting `change` alter or add entries (name, bytes).
    void rewrite_archive(
        const std::string& from, const std::string& to,
        const std::function<void(std::vector<std::pair<std::string, std::string>>&)>& change) {
        // A vector keeps the archive order and permits repeated names, and the callers' changes
        // rely on positions such as the first entry or e[2].
        std::vector<std::pair<std::string, std::string>> entries;
        archive* r = archive_read_new();
        archive_read_support_filter_gzip(r);
        archive_read_support_format_tar(r);
        ASSERT_EQ(archive_read_open_filename(r, from.c_str(), 1 << 16), ARCHIVE_OK);
        archive_entry* e = nullptr;
        while (archive_read_next_header(r, &e) == ARCHIVE_OK) {
            // The entry belongs to the reader and is reused by the next header call, so name and
            // contents are copied out before the loop goes on.
            std::string bytes(static_cast<std::size_t>(archive_entry_size(e)), '\0');
            if (!bytes.empty()) archive_read_data(r, bytes.data(), bytes.size());
            entries.emplace_back(archive_entry_pathname(e), bytes);
        }
        archive_read_free(r);
        change(entries);
        archive* w = archive_write_new();
        archive_write_add_filter_gzip(w);
        archive_write_set_format_pax_restricted(w);
        ASSERT_EQ(archive_write_open_filename(w, to.c_str()), ARCHIVE_OK);
        for (const auto& [name, bytes] : entries) {
            archive_entry* n = archive_entry_new();
            archive_entry_set_pathname(n, name.c_str());
            // The size is taken from the changed bytes and must be set before the header is
            // written. A shortened file therefore still gives a well-formed tar, and only the
            // MANIFEST disagrees with it.
            archive_entry_set_size(n, static_cast<la_int64_t>(bytes.size()));
            archive_entry_set_filetype(n, AE_IFREG);
            archive_entry_set_perm(n, 0644);
            archive_write_header(w, n);
            archive_write_data(w, bytes.data(), bytes.size());
            archive_entry_free(n);
        }
        // Closing writes out the remaining tar and gzip data, so the file is complete before a
        // restore opens it.
        archive_write_close(w);
        archive_write_free(w);
    }
};

TEST_F(BackupCheckTest, CheckFindsEachPlantedFaultAndChangesNothing) {
    EXPECT_EQ(check(), 0) << out.str() << err.str();
    EXPECT_EQ(out.str(), "no findings\n");

    // One record carries two conditions: the NaN is the not_finite finding, and grade 99 is a note
    // because it lies above 70.
    data::CoinRecord odd = coin("1861", "", "99", 1, std::nanf(""), 1);
    // The master plants four faults: a count of 5 against three coins in 000001A1, a count of 1
    // against two coins in 000010A1, a file GONE that is never written, and a name that climbs out
    // of the folder. STRAY, the NaN and the removed copy under A bring the total to seven.
    write_master({description(5, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
                  description(1, "NICKEL", "BUFFALO", 5, "1913", "GONE"),
                  description(1, "NICKEL", "JEFFERSON", 5, "1938", "../X")});
    write_coins("000001A1",
                {coin("1859", "", "12", 1, 2, 1), odd, coin("1862", "", "80", 1, 1, 1)});
    write_coins("000010A1", {coin("1916", "", "60", 1, 10, 5), coin("1917", "", "60", 1, 10, 5)});
    write_coins("STRAY", {coin("1900", "", "", 1, 1, 1)});
    std::filesystem::remove(dir / "A" / "000050A1.NDX");
    // Taken after the faults are planted, so the comparison at the end covers only what check()
    // itself might alter.
    const auto before = snapshot();
    EXPECT_EQ(check(), cli::status::failed) << err.str();
    const std::string report = out.str();
    for (const char* kind : {"count_past_file", "data_past_count", "missing_file", "orphan_file",
                             "bad_file_name", "not_finite", "missing_archive_copy"}) {
        EXPECT_NE(report.find(std::string("[") + kind + "]\n"), std::string::npos) << kind << "\n"
                                                                                   << report;
    }
    // A grade the screens can store is unusual, not damage.
    EXPECT_NE(
        report.find("000001A1: RECORD 2: GRADE \"99\" IS NOT 01 TO 70 [note: unusual_grade]\n"),
        std::string::npos)
        << report;
    // The two notes are grades 99 and 80, both over 70, and they are counted apart from the seven
    // findings.
    EXPECT_NE(report.find("\n7 findings, 2 notes\n"), std::string::npos) << report;
    EXPECT_EQ(snapshot(), before);
}

// Grade MS gives one note and 04 gives none, being within 01 to 70. The names 000010A1 and
// 000010a1, which differ only in case, give the other. With no findings the result stays 0.
TEST_F(BackupCheckTest, NotesAloneAreNoFailure) {
    write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
                  description(1, "DIME", "MERCURY", 10, "1917", "000010a1")});
    write_coins("000001A1", {coin("1859", "", "MS", 1, 2, 1), coin("1860", "", "04", 1, 2, 1)});
    write_coins("000010a1", {coin("1917", "", "60", 1, 10, 5)});
    EXPECT_EQ(check(), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("[note: unusual_grade]\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("[note: case_twin]\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\n0 findings, 2 notes\n"), std::string::npos) << out.str();
}

TEST_F(BackupCheckTest, CheckRefusesALockedFolder) {
    // The lock is held by this local for the rest of the test, so check() meets it even within the
    // same process.
    auto lock = data::lock_directory(dir.string());
    EXPECT_EQ(check(), cli::status::in_use);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(BackupCheckTest, RestoreGivesBackEveryFile) {
    cli::BackupOptions b;
    b.output = (root / "coins.tar.gz").string();
    ASSERT_EQ(cli::run_backup(context(), b), 0) << err.str();
    EXPECT_EQ(out.str(), b.output + ": 5 files\n");
    const std::string archive = read_bytes(b.output);
    // A second backup to the same path must fail and leave the existing archive byte for byte as
    // it was.
    EXPECT_EQ(cli::run_backup(context(), b), cli::status::cant_create);
    EXPECT_NE(err.str().find("exists"), std::string::npos);
    EXPECT_EQ(read_bytes(b.output), archive);
    // Two levels deep, so the restore has to create the parent folder as well.
    const std::filesystem::path restored = root / "new" / "restored";
    cli::RestoreOptions r{b.output};
    ASSERT_EQ(cli::run_restore(context(restored), r), 0) << err.str();
    EXPECT_EQ(snapshot(restored), snapshot());

    // Only into a new or empty folder.
    EXPECT_EQ(cli::run_restore(context(restored), r), cli::status::cant_create);
    EXPECT_NE(err.str().find("is not empty"), std::string::npos);
    EXPECT_EQ(snapshot(restored), snapshot());
}

TEST_F(BackupCheckTest, RestoreRefusesATamperedArchiveBeforeWritingAnything) {
    cli::BackupOptions b;
    b.output = (root / "coins.tar.gz").string();
    ASSERT_EQ(cli::run_backup(context(), b), 0) << err.str();
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::function<void(Entries&)> change;
        const char* message;
    };
    // Positions follow the order in the archive: the MANIFEST comes first, so erasing begin()
    // removes it, e[2] is a listed data file, and pop_back() drops the last one. Flipping one bit
    // keeps the length, so only the SHA-256 sum can catch it, whereas removing a byte is reported
    // as a wrong length.
    const std::vector<Case> cases = {
        {"a changed byte", [](Entries& e) { e[2].second[5] ^= 1; },
         "does not match its SHA-256 sum"},
        {"a shortened file", [](Entries& e) { e[2].second.pop_back(); },
         "does not have the length"},
        {"an added file", [](Entries& e) { e.emplace_back("EXTRA", "x"); },
         "files the MANIFEST does not list"},
        {"a dropped file", [](Entries& e) { e.pop_back(); },
         "in the MANIFEST but not in the archive"},
        {"no manifest", [](Entries& e) { e.erase(e.begin()); }, "no MANIFEST"},
        {"a path leaving the folder", [](Entries& e) { e.emplace_back("../evil", "x"); },
         "refused entry \"../evil\""},
        {"an absolute path", [](Entries& e) { e.emplace_back("/tmp/evil", "x"); }, "refused entry"},
    };
    for (const Case& c : cases) {
        const std::string tampered = (root / "tampered.tar.gz").string();
        rewrite_archive(b.output, tampered, c.change);
        // The same target serves every case, because a refused restore must not even create the
        // folder.
        const std::filesystem::path target = root / "target";
        EXPECT_EQ(cli::run_restore(context(target), {tampered}), cli::status::data_error) << c.what;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
        EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
        // From root/target, the entry "../evil" would land here.
        EXPECT_FALSE(std::filesystem::exists(root / "evil")) << c.what;
    }
}

TEST_F(BackupCheckTest, BackupRefusesALockedFolderAndAMissingArchiveFailsRestore) {
    cli::BackupOptions b;
    b.output = (root / "coins.tar.gz").string();
    {
        auto lock = data::lock_directory(dir.string());
        EXPECT_EQ(cli::run_backup(context(), b), cli::status::in_use);
    }
    EXPECT_FALSE(std::filesystem::exists(b.output));
    EXPECT_EQ(cli::run_restore(context(root / "target"), {b.output}), cli::status::io_error);
    EXPECT_FALSE(std::filesystem::exists(root / "target"));
    EXPECT_EQ(backups::default_backup_name(0).substr(0, 15), "quarvel-backup-");
    EXPECT_EQ(backups::sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace quarvel::testing
