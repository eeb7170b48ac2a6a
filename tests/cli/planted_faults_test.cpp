// Subcommand behaviours that each once let a small mistake through: numbers with an
// exponent, the AG band, matches at the very end of a field, the top grade limit, blank
// records in every export format, damaged counts, the entries restore takes, a file that
// two descriptions name, and the order in which restore makes its files durable.
#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "backups/sha256.h"
#include "cli/backup.h"
#include "cli/cli_fixture.h"
#include "cli/command_line.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

// A field of a coin record is 8 (date) and 20 (variety) characters; these fill theirs.
constexpr const char* full_date = "1865/4-S";
constexpr const char* full_variety = "SHIELD WITH RAYS END";

class PlantedFaultsTest : public CliTest {
  protected:
    void SetUp() override {
        write_master({description(4, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1")});
        write_coins("000001A1",
                    {coin("1859", "COPPER-NICKEL", "02", 2, 1e30f, 1e-7f),
                     coin(" 1860", "BLANKED", "  ", 0, 0, 0), coin("1864", "BRONZE", "70", 1, 5, 2),
                     coin(full_date, full_variety, "  ", 3, 1, 1)});
        write_coins("000010A1", {coin("1916", "", "03", 1, 10, 5)});
    }
    // The whole command line, on the test's collection unless `args` names another --data.
    int quarvel(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--data") == args.end()) {
            args.insert(args.begin(), {"--data", dir.string()});
        }
        args.insert(args.begin(), "quarvel");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str("");
        err.str("");
        return cli::run_command_line(
            static_cast<int>(argv.size()), argv.data(), [](cli::Context&) { return 99; }, out, err,
            data::fixed_environment({}));
    }
    std::vector<nlohmann::json> json_lines() const {
        std::vector<nlohmann::json> rows;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            rows.push_back(nlohmann::json::parse(line));
        return rows;
    }
};

// A number whose shortest text has an exponent is a real number in JSON, not the integer
// its digits before the "e" would make.
TEST_F(PlantedFaultsTest, JsonNumbersWithAnExponentKeepTheirValue) {
    ASSERT_EQ(quarvel({"export", "--format", "json", "000001A1"}), 0) << err.str();
    const auto rows = json_lines();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows[0]["value"].is_number_float()) << rows[0]["value"];
    EXPECT_EQ(static_cast<float>(rows[0]["value"].get<double>()), 1e30f) << rows[0]["value"];
    EXPECT_EQ(static_cast<float>(rows[0]["cost"].get<double>()), 1e-7f) << rows[0]["cost"];
}

// Grades 01 to 03 are the AG band; only a grade that is no number counts as none.
TEST_F(PlantedFaultsTest, StatsCountsTheAgBand) {
    ASSERT_EQ(quarvel({"stats", "--format", "json"}), 0) << err.str();
    long ag = 0, none = 0, ms = 0;
    for (const auto& row : json_lines()) {
        if (row.value("series", "") != "INDIAN HEAD") continue;
        ag = row["grades"]["AG"].get<long>();
        none = row["grades"]["none"].get<long>();
        ms = row["grades"]["MS"].get<long>();
    }
    EXPECT_EQ(ag, 2);
    EXPECT_EQ(none, 3);
    EXPECT_EQ(ms, 1);
}

// A match may end with the field's last character.
TEST_F(PlantedFaultsTest, SearchFindsAMatchAtTheVeryEndOfAField) {
    struct Case {
        const char* text;
        const char* why;
    };
    for (Case c : {Case{"end", "the last letters of a full variety"},
                   Case{"4-s", "the last letters of a full date"},
                   Case{full_variety, "a whole full variety"}}) {
        ASSERT_EQ(quarvel({"search", c.text, "--format", "csv"}), 0) << err.str();
        EXPECT_NE(out.str().find(std::string(",4,") + full_date + "," + full_variety + ","),
                  std::string::npos)
            << c.why << ":\n"
            << out.str();
    }
}

// 71 lists every grade, as the checklist's limit of 71 does; 72 is past the scale.
TEST_F(PlantedFaultsTest, SearchGradeBelowTakesTheWholeScale) {
    ASSERT_EQ(quarvel({"search", "", "--grade-below", "71", "--format", "csv"}), 0) << err.str();
    EXPECT_NE(out.str().find(",3,1864,BRONZE,70,"), std::string::npos) << out.str();
    ASSERT_EQ(quarvel({"search", "", "--grade-below", "70", "--format", "csv"}), 0) << err.str();
    EXPECT_EQ(out.str().find(",3,1864,BRONZE,70,"), std::string::npos) << out.str();
    EXPECT_EQ(quarvel({"search", "", "--grade-below", "72"}), cli::status::usage);
}

// --with-blank means the same in every format: the SQLite database holds the records the
// CSV lists, blank ones only when asked for.
TEST_F(PlantedFaultsTest, SqliteExportFollowsTheBlankRecordOption) {
    for (bool with_blank : {false, true}) {
        SCOPED_TRACE(with_blank ? "--with-blank" : "without --with-blank");
        std::vector<std::string> args = {"export", "--format", "csv"};
        if (with_blank) args.push_back("--with-blank");
        ASSERT_EQ(quarvel(args), 0) << err.str();
        std::set<std::pair<std::string, int>> from_csv;
        std::istringstream lines(out.str());
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
            ASSERT_GT(fields.size(), 5u) << line;
            from_csv.insert({fields[0], std::stoi(fields[5])});
        }
        EXPECT_EQ(from_csv.count({"000001A1", 2}), with_blank ? 1u : 0u);

        const auto db_path = root / (with_blank ? "with.db" : "without.db");
        args = {"export", "--format", "sqlite", "-o", db_path.string()};
        if (with_blank) args.push_back("--with-blank");
        ASSERT_EQ(quarvel(args), 0) << err.str();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT file, record FROM holdings", -1, &s, nullptr),
                  SQLITE_OK);
        std::set<std::pair<std::string, int>> from_db;
        while (sqlite3_step(s) == SQLITE_ROW) {
            from_db.insert({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                            sqlite3_column_int(s, 1)});
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        EXPECT_EQ(from_db, from_csv);
    }
}

// A description counting fewer than 0 records is damage: import adds nothing to its file,
// whether the rows name it or --into does, and the collection stays as it was.
TEST_F(PlantedFaultsTest, ImportRefusesAFileWhoseCountIsBelowZero) {
    write_master({description(-1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "000010A1")});
    const auto before = snapshot();
    const auto csv = root / "rows.csv";
    struct Case {
        std::vector<std::string> args;
        std::string rows;
    };
    const Case cases[] = {
        {{"import", csv.string()},
         "file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,"
         "quantity,value,cost\r\n000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1999,NEW,12,,1,2,1\r\n"},
        {{"import", "--into", "000001A1", csv.string()},
         "cost,value,quantity,grade,variety,date\r\n1,2,1,12,NEW,1999\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? "--into" : "named in the rows");
        write_bytes(csv, c.rows);
        EXPECT_EQ(quarvel(c.args), cli::status::data_error) << out.str();
        EXPECT_NE(err.str().find("000001A1"), std::string::npos) << err.str();
        EXPECT_EQ(snapshot(), before);
    }
}

// An archive's entries as they stand: name, bytes and kind.
struct Entry {
    std::string name, bytes;
    unsigned kind = AE_IFREG;
    std::string link;  // a symbolic link's target
};

std::vector<Entry> read_entries(const std::filesystem::path& path) {
    std::vector<Entry> entries;
    archive* r = archive_read_new();
    archive_read_support_filter_gzip(r);
    archive_read_support_format_tar(r);
    if (archive_read_open_filename(r, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        ADD_FAILURE() << "cannot read " << path;
        archive_read_free(r);
        return entries;
    }
    archive_entry* e = nullptr;
    while (archive_read_next_header(r, &e) == ARCHIVE_OK) {
        Entry entry{archive_entry_pathname(e), "", archive_entry_filetype(e), ""};
        entry.bytes.resize(static_cast<std::size_t>(archive_entry_size(e)));
        if (!entry.bytes.empty()) archive_read_data(r, entry.bytes.data(), entry.bytes.size());
        entries.push_back(std::move(entry));
    }
    archive_read_free(r);
    return entries;
}

void write_entries(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    archive* w = archive_write_new();
    archive_write_add_filter_gzip(w);
    archive_write_set_format_pax_restricted(w);
    ASSERT_EQ(archive_write_open_filename(w, path.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* n = archive_entry_new();
        archive_entry_set_pathname(n, e.name.c_str());
        archive_entry_set_filetype(n, e.kind);
        archive_entry_set_perm(n, 0644);
        if (e.kind == AE_IFLNK) archive_entry_set_symlink(n, e.link.c_str());
        archive_entry_set_size(n, static_cast<la_int64_t>(e.kind == AE_IFREG ? e.bytes.size() : 0));
        archive_write_header(w, n);
        if (e.kind == AE_IFREG && !e.bytes.empty())
            archive_write_data(w, e.bytes.data(), e.bytes.size());
        archive_entry_free(n);
    }
    archive_write_close(w);
    archive_write_free(w);
}

// Restore writes plain files only: an entry of another kind is refused, even one the
// manifest lists with the length and sum it has (none), and nothing is restored.
TEST_F(PlantedFaultsTest, RestoreRefusesAnEntryThatIsNoPlainFile) {
    const auto good = root / "good.tar.gz";
    ASSERT_EQ(quarvel({"backup", "-o", good.string()}), 0) << err.str();
    const std::string empty_sum = backups::sha256_hex("");
    struct Case {
        const char* what;
        unsigned kind;
        const char* link;
    };
    for (Case c : {Case{"a symbolic link", AE_IFLNK, "/etc/passwd"}, Case{"a FIFO", AE_IFIFO, ""},
                   Case{"a device", AE_IFCHR, ""}}) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries = read_entries(good);
        ASSERT_FALSE(entries.empty());
        ASSERT_EQ(entries[0].name, "MANIFEST");
        entries[0].bytes += empty_sum + "  0  000099A1\n";
        // The list for sha256sum -c must agree with the MANIFEST, so it gets the line too.
        for (Entry& e : entries) {
            if (e.name == "SHA256SUMS") e.bytes += empty_sum + "  000099A1\n";
        }
        entries.push_back({"000099A1", "", c.kind, c.link});
        const auto planted = root / "planted.tar.gz";
        write_entries(planted, entries);
        const auto target = root / "restored";
        EXPECT_EQ(quarvel({"restore", planted.string(), "--data", target.string()}),
                  cli::status::data_error)
            << out.str();
        EXPECT_NE(err.str().find("000099A1"), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// A coin file that two descriptions name (a crash between two writes of the master file
// can leave that) goes into the backup once, and the backup restores.
TEST_F(PlantedFaultsTest, BackupTakesAFileTwoDescriptionsNameOnce) {
    write_master({description(4, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
                  description(4, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    const auto archive_path = root / "twice.tar.gz";
    ASSERT_EQ(quarvel({"backup", "-o", archive_path.string()}), 0) << err.str();
    std::vector<std::string> names;
    for (const Entry& e : read_entries(archive_path)) names.push_back(e.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "000001A1"), 1) << out.str();
    const auto target = root / "restored";
    EXPECT_EQ(quarvel({"restore", archive_path.string(), "--data", target.string()}), 0)
        << err.str();
    EXPECT_EQ(read_bytes(target / "000001A1"), read_bytes(dir / "000001A1"));
}

// The master file is what makes a folder a collection, so it is written only after the
// coin files and the entries of their folders are durable: a power cut before it leaves
// no collection, never a master file naming files that the folder lost.
TEST_F(PlantedFaultsTest, RestoreMakesEveryFolderDurableBeforeTheMasterFile) {
    std::filesystem::create_directories(dir / "A");
    write_bytes(dir / "A" / "COINMSTR.NDX", [] {
        const auto b = description(1, "HALF", "WALKING", 50, "1916", "000050A1").encode();
        return std::string(b.begin(), b.end());
    }());
    write_coins("000050A1.NDX", {coin("1916", "", "40", 1, 50, 20)}, dir / "A");
    const auto archive_path = root / "full.tar.gz";
    ASSERT_EQ(quarvel({"backup", "-o", archive_path.string()}), 0) << err.str();

    const auto target = (root / "restored").string();
    CallLog log(*real_fs);
    cli::Context job{target, log, out, err, &in};
    cli::RestoreOptions o;
    o.archive = archive_path.string();
    ASSERT_EQ(cli::run_restore(job, o), 0) << err.str();

    // The master file is written under a scratch name and appears when it is renamed (or,
    // written in place, when it is first written).
    const std::string master = data::path_in(target, "COINMSTR");
    long master_written = -1;
    for (std::size_t i = 0; i < log.calls.size(); ++i) {
        const std::string& call = log.calls[i];
        if (call == "write " + master || call == "create " + master || call == "flush " + master ||
            (call.starts_with("rename ") && call.ends_with(" " + master))) {
            master_written = static_cast<long>(i);
            break;
        }
    }
    ASSERT_GE(master_written, 0) << "the master file was never written";
    for (const std::string& folder : {target, data::path_in(target, "A")}) {
        SCOPED_TRACE(folder);
        long last_file = -1, folder_flushed = -1;
        for (long i = 0; i < master_written; ++i) {
            const std::string& call = log.calls[static_cast<std::size_t>(i)];
            // The master file's own scratch copy is flushed again as it is put in place.
            if (call == "flush " + master + ".NEW") continue;
            if (call.starts_with("flush " + folder + "/") &&
                call.find('/', ("flush " + folder + "/").size()) == std::string::npos) {
                last_file = i;
            }
            if (call == "flush-folder " + folder) folder_flushed = i;
        }
        EXPECT_GE(last_file, 0) << "no file of this folder was restored before the master file";
        EXPECT_GT(folder_flushed, last_file)
            << "the folder's entries were not flushed after its last file and before the master "
               "file";
    }
}

}  // namespace
}  // namespace quarvel::testing
