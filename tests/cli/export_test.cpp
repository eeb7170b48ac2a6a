// Export: the columns and number texts of each format, blank records, named files, and
// what export refuses.
#include "cli/export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/backup.h"
#include "cli/cli_fixture.h"
#include "cli/search.h"
#include "cli/stats.h"
#include "data/directory_lock.h"
#include "exchange/record_rows.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

class ExportTest : public CliTest {
  protected:
    void SetUp() override {
        // Arguments are record count, denomination, series, face value, first year and file name.
        // The comma and quotes in the second series force CSV quoting, and the blank description
        // must add no row.
        write_master(
            {description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
             description(1, "HALF CENT", "CLASSIC HEAD, \"LARGE\"", 0.5f, "1809", "0000005A"),
             data::FileDescription::blank()});
        // \x9B is the cent sign in code page 437 and comes out as U+00A2. 0.1f has no exact binary
        // form, and 1e10f is shorter with an exponent.
        data::CoinRecord odd = coin("1864", "BRONZE \x9B", "7 ", -2, 0.1f, 1e10f);
        write_coins("000001A1", {coin("1859", "COPPER-NICKEL", "12", 3, 1.5f, 0.75f),
                                 coin(" 1860", "BLANKED", "  ", 0, 0, 0), odd});
        write_coins("0000005A", {coin("1809", "", "00", 1, 100, 25.25f)});
    }
    // EXPECT is used because the method returns a value; after a failure the test goes on with
    // whatever out holds. Some tests call this twice and parse the whole result, so context() must
    // leave no earlier output in out.
    std::string run(cli::ExportOptions o) {
        int status = cli::run_export(context(), o);
        EXPECT_EQ(status, 0) << err.str();
        return out.str();
    }
};

// The 1864 coin stays number 3 although record 2 is left out: the number is the record's place in
// its coin file, not a count of rows. Its grade, 7 and a blank, is shown as stored and still finds
// the name G.
TEST_F(ExportTest, CsvHasEveryFieldWithNumbersAsNumbers) {
    EXPECT_EQ(
        run({}),
        "file,denomination,series,face_value,first_year,record,date,variety,grade,"
        "grade_name,quantity,value,cost\r\n"
        "000001A1,SMALL CENT,INDIAN HEAD,1,1859,1,1859,COPPER-NICKEL,12,F,3,1.5,0.75\r\n"
        "000001A1,SMALL CENT,INDIAN HEAD,1,1859,3,1864,BRONZE \u00A2,7 ,G,-2,0.1,1e+10\r\n"
        "0000005A,HALF CENT,\"CLASSIC HEAD, \"\"LARGE\"\"\",0.5,1809,1,1809,,00,,1,100,25.25\r\n");
}

TEST_F(ExportTest, WithBlankKeepsBlankRecordsAndTheirLeadingBlank) {
    cli::ExportOptions o;
    o.with_blank = true;
    o.files = {"000001A1"};
    const std::string csv = run(o);
    // The date is quoted because it begins with a blank. A grade of two blanks becomes an empty
    // field and has no grade name.
    EXPECT_NE(csv.find("000001A1,SMALL CENT,INDIAN HEAD,1,1859,2,\" 1860\",BLANKED,,,0,0,0\r\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(csv.find("0000005A"), std::string::npos);
}

TEST_F(ExportTest, ControlBytesShowAsBlanksAndOnlyTrailingPaddingGoes) {
    using namespace std::string_literals;
    write_master({description(2, "HALF CENT", "CLASSIC HEAD", 0.5f, "1809", "0000005A")});
    // The s suffix keeps the zero bytes, where a plain literal would end when read as a C string.
    // Literals are split after an escape because \x takes every hex digit that follows: \x015
    // would be one escape, not byte 1 and a 5.
    write_coins("0000005A", {coin("\x01"s + "1809", "A,B\x02\x00"s, "5\x03", 1, 1, 1),
                             coin("18\x00"s + "09", "\"Q\"\x7F \x01",
                                  "\x01"
                                  "5",
                                  1, 1, 1)});
    cli::ExportOptions o;
    o.files = {"0000005A"};
    o.with_blank = true;  // a control byte in front shows as the blank that marks a blank record
    const std::string csv = run(o);
    // In the variety the trailing bytes 2 and 0 go like padding, but the grade's trailing byte 3
    // stays as a blank, and the grade is still named G.
    EXPECT_NE(csv.find(",1,\" 1809\",\"A,B\",5 ,G,1,1,1\r\n"), std::string::npos) << csv;
    // Byte 0x7F does not become a blank: code page 437 draws it as a house, U+2302, so it stays
    // while the blank and byte 1 after it go. The blank inside 18 09 needs no quotes, and a 5 with
    // a blank before it has no grade name.
    EXPECT_NE(csv.find(",2,18 09,\"\"\"Q\"\"\u2302\",\" 5\",,1,1,1\r\n"), std::string::npos) << csv;
}

// Every number is the shortest text that reads back to the same float, as std::to_chars
// gives it: all the cents below 1000 and thousandths below 100, a sample of larger ones
// with their neighbours, and floats of every magnitude.
TEST(ExportNumbers, AreTheShortestTextThatReadsBack) {
    auto general = [](float v) {
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    // And the double the SQLite and xlsx exports store is the one that text reads as.
    auto expect_same = [&](float v) {
        if (std::isfinite(v)) {
            const std::string text = general(v);
            ASSERT_EQ(collection::float_text(v), text) << v;
            double read = 0;
            std::from_chars(text.data(), text.data() + text.size(), read);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(collection::decimal_double(v)),
                      std::bit_cast<std::uint64_t>(read))
                << text;
        }
    };
    for (long c = -100000; c <= 100000; ++c) {
        expect_same(static_cast<float>(c / 100.0));
        expect_same(static_cast<float>(c / 1000.0));
    }
    for (long c = 100000; c <= 10000000; c += 97) {
        for (float v : {static_cast<float>(c / 100.0), static_cast<float>(-c / 1000.0)}) {
            expect_same(v);
            expect_same(std::nextafter(v, HUGE_VALF));
            expect_same(std::nextafter(v, -HUGE_VALF));
        }
    }
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v = 0;
        std::memcpy(&v, &bits, sizeof v);
        expect_same(v);
    }
    for (float v : {0.0f, -0.0f, 0.001f, 0.0005f, 0.01f, 8191.999f, 8192.0f, 10000.0f, 1e10f})
        expect_same(v);
}

TEST_F(ExportTest, ValuesThatAreNotFiniteAreEmptyOrNull) {
    write_coins("0000005A", {coin("1809", "", "01", 1, std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::infinity())});
    cli::ExportOptions o;
    o.files = {"0000005A"};
    EXPECT_NE(run(o).find(",01,AG,1,,\r\n"), std::string::npos);
    o.format = cli::ExportFormat::json;
    // JSON has no number for NaN or infinity, so the keys stay and hold null where the CSV leaves
    // empty fields.
    const auto row = nlohmann::json::parse(run(o));
    EXPECT_TRUE(row["value"].is_null());
    EXPECT_TRUE(row["cost"].is_null());
}

TEST_F(ExportTest, JsonLinesUseTheSameKeysAndNumbers) {
    cli::ExportOptions o;
    o.format = cli::ExportFormat::json;
    std::istringstream lines(run(o));
    std::string line;
    // ordered_json keeps keys in the order read; plain json would sort them and the check of
    // column order would fail.
    std::vector<nlohmann::ordered_json> rows;
    while (std::getline(lines, line)) rows.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> keys;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "denomination", "series", "face_value",
                                              "first_year", "record", "date", "variety", "grade",
                                              "grade_name", "quantity", "value", "cost"}));
    // dump() reveals how the number was written: 1.0 would print with its fraction, and a directly
    // widened 0.1f would print as 0.10000000149011612.
    EXPECT_EQ(rows[0]["face_value"].dump(), "1");
    EXPECT_EQ(rows[0]["value"].dump(), "1.5");
    EXPECT_EQ(rows[1]["value"].dump(), "0.1");
    EXPECT_EQ(rows[1]["variety"], "BRONZE \u00A2");
    EXPECT_EQ(rows[2]["face_value"].dump(), "0.5");
}

TEST_F(ExportTest, SqliteDatabaseHasFilesCoinsAndHoldings) {
    cli::ExportOptions o;
    o.format = cli::ExportFormat::sqlite;
    o.output = (root / "coins.db").string();
    run(o);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(o.output.c_str(), &db), SQLITE_OK);
    auto scalar = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sql;
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW) << sql;
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // first. Queries passed here must give a non-null first column, since a string cannot be
        // built from a null pointer.
        std::string v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return v;
    };
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM coin_files"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM coins"), "3");
    EXPECT_EQ(scalar("SELECT line_value FROM holdings WHERE file='000001A1' AND record=1"), "4.5");
    EXPECT_EQ(scalar("SELECT series FROM coin_files f JOIN coins c ON c.file_id=f.id "
                     "WHERE c.date='1809'"),
              "CLASSIC HEAD, \"LARGE\"");
    sqlite3_close(db);

    // An existing file is kept unless --force.
    const std::string before = read_bytes(o.output);
    EXPECT_EQ(cli::run_export(context(), o), cli::status::cant_create);
    EXPECT_NE(err.str().find("--force"), std::string::npos);
    EXPECT_EQ(read_bytes(o.output), before);
    o.force = true;
    EXPECT_EQ(cli::run_export(context(), o), 0) << err.str();
}

// Values read as the CSV shows them, with no ROUND(); each file's totals are the value
// report's single-precision sums to the cent it prints (ten times 0.1 adds up to 1.0000001
// in single precision, printed 1.00), which SQL's SUM of the same records does not give.
TEST_F(ExportTest, SqliteValuesAreTheDecimalsTheCsvShowsAndFilesCarryTheReportTotals) {
    write_master({description(1, "HALF CENT", "CLASSIC HEAD", 0.5f, "1809", "0000005A"),
                  description(10, "DIME", "TENTHS", 10, "1900", "000010A1")});
    write_coins("0000005A", {coin("1809", "", "06", 1, 12345.67f, 493.47f)});
    write_coins("000010A1",
                std::vector<data::CoinRecord>(10, coin("1900", "", "40", 1, 0.1f, 0.1f)));
    cli::ExportOptions o;
    o.format = cli::ExportFormat::sqlite;
    o.output = (root / "coins.db").string();
    run(o);
    const struct {
        const char* sql;
        const char* shown;
    } cases[] = {
        {"SELECT value, cost, face_value FROM coins JOIN coin_files f ON f.id = file_id "
         "WHERE date = '1809'",
         "12345.67|493.47|0.5\n"},
        {"SELECT value = 12345.67, cost = 493.47 FROM coins WHERE date = '1809'", "1|1\n"},
        {"SELECT total_cost, total_value FROM coin_files ORDER BY id",
         "493.47|12345.67\n1.0|1.0\n"},
        {"SELECT typeof(total_cost), typeof(total_value) FROM coin_files WHERE id = 2",
         "real|real\n"},
        // SQL adds the doubles: not what the value report shows.
        {"SELECT SUM(line_value) < 1, total_value = 1 FROM holdings JOIN coin_files USING (file) "
         "WHERE file = '000010A1'",
         "1|1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(sqlite_shell(o.output, c.sql), c.shown) << c.sql;
}

TEST_F(ExportTest, Refusals) {
    struct Case {
        const char* what;
        std::function<void(ExportTest&, cli::ExportOptions&)> arrange;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a file no description names",
         [](ExportTest&, cli::ExportOptions& o) { o.files = {"NOSUCH"}; }, cli::status::data_error,
         "no description names a coin file NOSUCH"},
        {"no master file",
         [](ExportTest& t, cli::ExportOptions&) { std::filesystem::remove(t.dir / "COINMSTR"); },
         cli::status::io_error, "no COINMSTR"},
        {"sqlite without -o",
         [](ExportTest&, cli::ExportOptions& o) { o.format = cli::ExportFormat::sqlite; },
         cli::status::usage, "-o FILE"},
        {"a name leaving the folder",
         [](ExportTest& t, cli::ExportOptions&) {
             t.write_master({description(1, "X", "Y", 1, "1900", "../OUT")});
         },
         cli::status::data_error, "not a plain coin-file name"},
    };
    for (const Case& c : cases) {
        // A case may damage the collection, as the one removing COINMSTR does, so each starts from
        // a rebuilt one.
        SetUp();
        cli::ExportOptions o;
        c.arrange(*this, o);
        EXPECT_EQ(cli::run_export(context(), o), c.status) << c.what;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
    }
}

TEST_F(ExportTest, LockedFolderIsRefusedWithNothingWritten) {
    auto lock = data::lock_directory(dir.string());
    ASSERT_TRUE(lock);
    cli::ExportOptions o;
    o.output = (root / "out.csv").string();
    EXPECT_EQ(cli::run_export(context(), o), cli::status::in_use);
    EXPECT_NE(err.str().find("in use"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(o.output));
}

// A file given with -o appears whole or not at all, after a power cut too: written beside,
// flushed, renamed, and its folder flushed, in that order.
TEST_F(ExportTest, OutputFilesAreFlushedBeforeTheyAreRenamedIntoPlace) {
    struct Case {
        const char* what;
        std::string name;
        std::function<int(const cli::Context&, const std::string&)> run;
    };
    const std::vector<Case> cases = {
        {"export csv", "out.csv",
         [](const cli::Context& job, const std::string& path) {
             cli::ExportOptions o;
             o.output = path;
             return cli::run_export(job, o);
         }},
        {"export sqlite", "out.db",
         [](const cli::Context& job, const std::string& path) {
             cli::ExportOptions o;
             o.format = cli::ExportFormat::sqlite;
             o.output = path;
             return cli::run_export(job, o);
         }},
        {"stats", "stats.txt",
         [](const cli::Context& job, const std::string& path) {
             cli::StatsOptions o;
             o.output = path;
             return cli::run_stats(job, o);
         }},
        {"backup", "coins.tar.gz",
         [](const cli::Context& job, const std::string& path) {
             cli::BackupOptions o;
             o.output = path;
             return cli::run_backup(job, o);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = (root / c.name).string();
        CallLog log(*real_fs);
        const cli::Context job{dir.string(), log, out, err, &in};
        ASSERT_EQ(c.run(job, path), 0) << c.what << ": " << err.str();
        // The scratch name is fresh each time; the rename into place (or, for a backup, which
        // never replaces a file, the second name) says which it was.
        std::string scratch, placed_by;
        for (const std::string& call : log.calls) {
            const std::string tail = " " + path;
            for (const std::string verb : {"rename ", "link "}) {
                if (call.starts_with(verb + path + ".") && call.ends_with(".partial" + tail)) {
                    scratch = call.substr(verb.size(), call.size() - verb.size() - tail.size());
                    placed_by = verb;
                }
            }
        }
        ASSERT_FALSE(scratch.empty()) << c.what << ": no rename into place";
        const long flushed = log.find("flush " + scratch);
        const long renamed = log.find(placed_by + scratch + " " + path);
        const long folder = log.find("flush-folder " + root.string());
        EXPECT_GE(flushed, 0) << c.what;
        EXPECT_GT(renamed, flushed) << c.what;
        EXPECT_GT(folder, renamed) << c.what;
        EXPECT_TRUE(std::filesystem::exists(path)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(scratch)) << c.what;
    }
}

// A coin file that fails as it is opened: the one form, "quarvel export: PATH: REASON", with
// the system's reason rather than the program's number.
class FailsOpening : public data::ForwardingFileSystem {
  public:
    FailsOpening(data::FileSystem& inner, std::string name)
        : ForwardingFileSystem(inner), name_(std::move(name)) {}
    int open_read(const std::string& path) override {
        // The slash keeps longer names with the same ending from matching. The real file is still
        // there, so only opening it fails.
        if (path.ends_with("/" + name_)) data::fail_with_errno(ENOENT, path);
        return ForwardingFileSystem::open_read(path);
    }

  private:
    std::string name_;
};

TEST_F(ExportTest, AFailureReadsAsCommandPathAndTheSystemsReason) {
    FailsOpening failing(*real_fs, "000001A1");
    cli::Context job{dir.string(), failing, out, err, &in};
    job.command = "export";
    EXPECT_EQ(cli::run_export(job, {}), cli::status::io_error);
    EXPECT_EQ(err.str(),
              "quarvel export: " + (dir / "000001A1").string() + ": No such file or directory\n");
}

// While one lives, no file this process writes grows past `bytes`, as on a disk that is full:
// a write past it comes back short or fails with EFBIG (its signal ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};

// What this process writes to standard error (descriptor 2) while one lives.
class StandardErrorCapture {
  public:
    explicit StandardErrorCapture(const std::filesystem::path& file)
        : file_(file), saved_(::dup(2)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

  private:
    std::filesystem::path file_;
    int saved_;
};

// A library that writes its own file (SQLite, the spreadsheet library) and meets a full disk:
// one line naming the output and the system's reason, nothing of the library's own printing
// or of its statements, and no scratch file or folder left.
TEST_F(ExportTest, ALibraryOnAFullDiskSaysSoOnceNamingTheOutput) {
    for (const cli::ExportFormat format : {cli::ExportFormat::sqlite, cli::ExportFormat::xlsx}) {
        const bool sqlite = format == cli::ExportFormat::sqlite;
        const std::filesystem::path place = root / (sqlite ? "sqlite" : "xlsx");
        std::filesystem::create_directory(place);
        const std::string path = (place / (sqlite ? "coins.db" : "coins.xlsx")).string();
        SCOPED_TRACE(path);
        write_bytes(path, "the earlier output");
        cli::ExportOptions o;
        o.format = format;
        o.output = path;
        o.force = true;
        cli::Context job = context();
        job.command = "export";
        int status = 0;
        {
            StandardErrorCapture capture(root / "stderr");
            const FileSizeLimit full(1000);
            status = cli::run_export(job, o);
        }
        EXPECT_EQ(status, cli::status::io_error);
        const std::string line = err.str();
        EXPECT_TRUE(line == "quarvel export: " + path + ": No space left on device\n" ||
                    line == "quarvel export: " + path + ": File too large\n")
            << line;
        EXPECT_EQ(read_bytes(root / "stderr"), "");
        EXPECT_EQ(read_bytes(path), "the earlier output");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(place))
            if (e.path() != path) left.push_back(e.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

}  // namespace
}  // namespace quarvel::testing
