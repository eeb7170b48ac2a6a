// quarvel diff, history and backups over a backups folder of Quit backups made at chosen
// times: exit statuses, what BACKUP names, a sort as one line, days by local time.
#include <nlohmann/json.hpp>

#include "backups/backups_fixture.h"
#include "cli/diff.h"

namespace quarvel::testing {
namespace {

// The local time zone for one test; the fixture's UTC comes back after it.
class Zone {
  public:
    explicit Zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone() {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class DiffTest : public BackupCommandsTest {
  public:
    void SetUp() override {
        BackupCommandsTest::SetUp();
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        write_coins("000001A1", records);
    }
    std::string newest() { return folder() + "/quarvel-backup-20261225-000100.tar.gz"; }
    std::string oldest() { return folder() + "/quarvel-backup-20261225-000000.tar.gz"; }
    // Backup 2: as set up; backup 1: sorted; now: sorted, and the first record's value
    // changed.
    void two_backups_and_a_change() {
        ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
        std::vector<data::CoinRecord> sorted(records.rbegin(), records.rend());
        write_coins("000001A1", sorted);
        ASSERT_EQ(quit(christmas + 60).result, backups::QuitBackup::Result::made);
        sorted[0].value = 4.5f;
        write_coins("000001A1", sorted);
    }
    int diff(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data", dir.string(), "diff"});
        return run(args);
    }

    std::vector<data::CoinRecord> records = {coin("1859", "", "12", 1, 45, 1),
                                             coin("1860", "", "20", 2, 3, 1),
                                             coin("1861", "OAK", "30", 1, 7, 2)};
};

const std::string sorted_line = "~ 000001A1  SMALL CENT INDIAN HEAD  sorted, no record changed";
const std::string changed_lines =
    "~ 000001A1  SMALL CENT INDIAN HEAD  1 changed\n"
    "000001A1  #1  1861  OAK  value 7.00 -> 4.50\n";

TEST_F(DiffTest, ExitStatusesAreThoseOfDiff) {
    two_backups_and_a_change();
    write_archive(root / "damaged.tar.gz",
                  {{"COINMSTR", read_bytes(dir / "COINMSTR")}, {"000001A1", bytes_of(records)}}, {},
                  [](std::vector<Member>& e) { e[3].bytes[5] ^= 1; });
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // err: found in it
    };
    const Case cases[] = {
        {{}, 1, changed_lines, ""},
        {{"1"}, 1, changed_lines, ""},
        {{newest()}, 1, changed_lines, ""},
        {{"2", "1"}, 1, sorted_line + "\n", ""},
        {{"1", "1"}, 0, "", ""},
        {{"1", "2", "1"}, cli::status::usage, "", "at most two"},
        {{"--format", "xml"}, cli::status::usage, "", "--format"},
        {{(root / "missing.tar.gz").string()},
         cli::status::io_error,
         "",
         (root / "missing.tar.gz").string() + ": "},
        {{"3"}, cli::status::io_error, "", "no backup 3 in " + folder() + ": it holds 2 backups"},
        {{(root / "damaged.tar.gz").string()},
         cli::status::data_error,
         "",
         "quarvel diff: " + (root / "damaged.tar.gz").string() +
             ": 000001A1: does not match its SHA-256 sum\n"},
        {{"1", (root / "damaged.tar.gz").string()}, cli::status::data_error, "", "000001A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(diff(c.args), c.status) << err.str();
        EXPECT_EQ(out.str(), c.out);
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    }
    // Nothing to compare with.
    std::filesystem::remove_all(folder());
    EXPECT_EQ(diff({}), cli::status::io_error);
    EXPECT_NE(err.str().find("no backups of"), std::string::npos) << err.str();
}

// A whole number is the listing's; "./1" is the file called 1.
TEST_F(DiffTest, ANumberIsTheListingsAndADotSlashNameIsAFile) {
    two_backups_and_a_change();
    write_archive(root / "1",
                  {{"COINMSTR",
                    bytes_of({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")})},
                   {"000001A1", bytes_of({records[1]})}});
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(root);
    EXPECT_EQ(diff({"1"}), 1);
    const std::string by_number = out.str();
    EXPECT_EQ(diff({"./1"}), 1);
    const std::string by_path = out.str();
    std::filesystem::current_path(here);
    EXPECT_EQ(by_number, changed_lines);
    EXPECT_EQ(by_path,
              "~ 000001A1  SMALL CENT INDIAN HEAD  2 added\n"
              "000001A1  #1  1861  OAK  added: grade 30, quantity 1, cost 2.00, value 4.50\n"
              "000001A1  #3  1859  added: grade 12, quantity 1, cost 1.00, value 45.00\n");
}

// A thousand records sorted are one line in every form.
TEST_F(DiffTest, ASortedFileIsOneLine) {
    std::vector<data::CoinRecord> many = numbered_coins(1000);
    write_master({description(1000, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    write_coins("000001A1", many);
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    std::reverse(many.begin(), many.end());
    write_coins("000001A1", many);
    EXPECT_EQ(diff({}), 1) << err.str();
    EXPECT_EQ(out.str(), sorted_line + "\n");
    EXPECT_EQ(diff({"--format", "json"}), 1);
    EXPECT_EQ(nlohmann::json::parse(out.str()),
              nlohmann::json::parse(R"({"change":"file_sorted","file":"000001A1",)"
                                    R"("description":"SMALL CENT INDIAN HEAD"})"));
    EXPECT_EQ(diff({"--format", "csv"}), 1);
    EXPECT_EQ(lines_of(out.str()).size(), 2u);
    EXPECT_NE(out.str().find("\r\nfile_sorted,000001A1,SMALL CENT INDIAN HEAD,"),
              std::string::npos);
}

// A state that leaves a file out of the comparison cannot give a whole diff: the rows come,
// the fault is named, the status is 65. One the program reads past compares as it reads.
TEST_F(DiffTest, AStateThatLeavesAFileOutIsBadData) {
    ASSERT_EQ(quit(christmas).result, backups::QuitBackup::Result::made);
    write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "../000010A1"),
                  description(4, "DIME", "ROOSEVELT", 10, "1946", "000010A2")});
    EXPECT_EQ(diff({}), cli::status::data_error);
    EXPECT_EQ(out.str(), "+ 000010A2  DIME ROOSEVELT  4 records\n");
    EXPECT_EQ(err.str(), "quarvel diff: " + dir.string() +
                             ": COINMSTR: description 2 names no plain coin-file name\n");
    write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(4, "DIME", "ROOSEVELT", 10, "1946", "000010A2")});
    EXPECT_EQ(diff({}), 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(DiffTest, HistoryIsALinePerLocalDayByTheTimeRecordedInside) {
    const Zone east("XYZ-10");            // ten hours ahead of UTC, no summer time
    const std::time_t noon = 1798200000;  // 2026-12-25 12:00:00 UTC, 22:00 there
    write_coins("000001A1", {records[1]});
    ASSERT_EQ(quit(noon).result, backups::QuitBackup::Result::made);
    write_coins("000001A1", {records[2]});
    ASSERT_EQ(quit(noon + 3 * 3600).result, backups::QuitBackup::Result::made);  // 01:00, 26th
    write_coins("000001A1", {records[0], records[1]});
    ASSERT_EQ(quit(noon + 4 * 3600).result, backups::QuitBackup::Result::made);  // 02:00, 26th
    // Named as of the 20th, recorded on the 27th: the 27th's.
    write_archive(folder() + "/quarvel-backup-20261220-000000.tar.gz",
                  {{"COINMSTR", read_bytes(dir / "COINMSTR")}, {"000001A1", bytes_of(records)}},
                  "# time: " + std::to_string(noon + 48 * 3600) + "\n");
    write_bytes(folder() + "/quarvel-backup-20261219-000000.tar.gz", "not an archive");

    EXPECT_EQ(run({"--data", dir.string(), "history", "--format", "csv"}), cli::status::failed);
    EXPECT_EQ(out.str(),
              "date,recorded,backups,coin_files,records,blank_records,coins,cost,value\r\n"
              "2026-12-25,1798200000,1,1,3,2,2,2.00,6.00\r\n"
              "2026-12-26,1798214400,2,1,3,1,3,3.00,51.00\r\n"
              "2026-12-27,1798372800,1,1,3,0,4,5.00,58.00\r\n");
    EXPECT_NE(err.str().find("quarvel-backup-20261219-000000.tar.gz: MANIFEST: "),
              std::string::npos)
        << err.str();

    vars["COLUMNS"] = "100";
    EXPECT_EQ(run({"--data", dir.string(), "history"}), cli::status::failed);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_TRUE(lines[0].starts_with("DATE")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("2026-12-25")) << lines[1];
    // The bar of the most value ends before the terminal's last column; the others in
    // proportion.
    EXPECT_EQ(lines[3].size(), 99u);
    EXPECT_LT(lines[2].size(), lines[3].size());
    EXPECT_LT(lines[1].size(), lines[2].size());
    EXPECT_NE(lines[1].find(" #"), std::string::npos) << lines[1];
}

// Two backups of one second (an undo made in the second of the import it undoes): the one
// recorded later stands for the day, whatever their names say.
TEST_F(DiffTest, HistoryTakesTheLaterOfTwoBackupsOfOneSecond) {
    const std::string second = "1798200000";  // 2026-12-25 12:00:00 UTC
    std::filesystem::create_directories(folder());
    write_archive(
        folder() + "/quarvel-backup-20261225-120000.tar.gz",
        {{"COINMSTR", read_bytes(dir / "COINMSTR")}, {"000001A1", bytes_of({records[1]})}},
        "# time: " + second + ".900000000\n");
    write_archive(folder() + "/quarvel-backup-20261225-120000-2.tar.gz",
                  {{"COINMSTR", read_bytes(dir / "COINMSTR")}, {"000001A1", bytes_of(records)}},
                  "# time: " + second + ".100000000\n");
    EXPECT_EQ(run({"--data", dir.string(), "history", "--format", "csv"}), cli::status::ok)
        << err.str();
    EXPECT_EQ(out.str(),
              "date,recorded,backups,coin_files,records,blank_records,coins,cost,value\r\n"
              "2026-12-25,1798200000,2,1,3,2,2,2.00,6.00\r\n");
}

TEST_F(DiffTest, TheListingShowsEachBackupsFiguresAndChanges) {
    two_backups_and_a_change();
    ASSERT_EQ(run({"--data", dir.string(), "backups"}), 0) << err.str();
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    const std::string figures = "2 files  3 records  cost 5.00  value 58.00  ";
    EXPECT_EQ(lines[0], "1  2026-12-25 00:01:00  quit  " + figures +
                            std::to_string(std::filesystem::file_size(newest())) + " bytes  " +
                            newest());
    EXPECT_EQ(lines[1], "    " + sorted_line);
    EXPECT_TRUE(lines[2].starts_with("2  2026-12-25 00:00:00  quit  " + figures)) << lines[2];
    EXPECT_EQ(lines[3], "2 backups  " +
                            std::to_string(std::filesystem::file_size(newest()) +
                                           std::filesystem::file_size(oldest())) +
                            " bytes in " + folder());

    ASSERT_EQ(run({"--data", dir.string(), "backups", "--format", "json"}), 0);
    const std::vector<std::string> rows = lines_of(out.str());
    ASSERT_EQ(rows.size(), 2u);
    const nlohmann::json first = nlohmann::json::parse(rows[0]);
    EXPECT_EQ(first["backup"], 1);
    EXPECT_EQ(first["kind"], "quit");
    EXPECT_EQ(first["records"], 3);
    EXPECT_EQ(first["value"], 58.0);
    ASSERT_EQ(first["changes"].size(), 1u);
    EXPECT_EQ(first["changes"][0]["change"], "file_sorted");
    EXPECT_TRUE(nlohmann::json::parse(rows[1])["changes"].empty());

    ASSERT_EQ(run({"--data", dir.string(), "backups", "--format", "csv"}), 0);
    const std::vector<std::string> csv = lines_of(out.str());
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_TRUE(csv[1].starts_with("1,2026-12-25 00:01:00,1798156860,quit,2,3,4,5.00,58.00,"))
        << csv[1];
    EXPECT_TRUE(csv[2].starts_with("1,2026-12-25 00:01:00,1798156860,,,,,,,,,,file_sorted,"))
        << csv[2];
    for (const std::string& row : csv)
        EXPECT_EQ(std::count(row.begin(), row.end(), ','),
                  std::count(csv[0].begin(), csv[0].end(), ','))
            << row;

    write_bytes(folder() + "/quarvel-backup-20261224-000000.tar.gz", "not an archive");
    EXPECT_EQ(run({"--data", dir.string(), "backups"}), cli::status::failed);
    EXPECT_NE(out.str().find("\n3  2026-12-24 00:00:00  quit  ? files  14 bytes  "),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace quarvel::testing
