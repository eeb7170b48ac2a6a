// export --format xlsx read back: the sheets, their cells' types, texts and number formats,
// the frozen header and its filter, where the library may write, and what it refuses.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/export.h"
#include "cli/search.h"
#include "cli/stats.h"
#include "cli/workbook_reader.h"
#include "exchange/record_rows.h"
#include "support/harness.h"
#include "support/large_collection.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

class SpreadsheetTest : public CliTest {
  protected:
    void SetUp() override {
        write_master(
            {description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
             description(1, "HALF CENT", "CLASSIC HEAD, \"LARGE\" <&>", 0.5f, "1809", "0000005A")});
        write_coins("000001A1", {coin("1859", "COPPER-NICKEL", "12", 3, 1.5f, 0.75f),
                                 coin(" 1860", "BLANKED", "  ", 1, 2, 1),
                                 coin("1864", "BRONZE \x9B", "7 ", -2, 0.1f, 1e10f)});
        write_coins("0000005A", {coin("1809", "", "06", 1, 12345.67f, 493.47f)});
    }
    cli::ExportOptions options() const {
        cli::ExportOptions o;
        o.format = cli::ExportFormat::xlsx;
        o.output = (root / "coins.xlsx").string();
        return o;
    }
    std::vector<std::string> scratch_left() const {
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(root)) {
            const std::string name = e.path().filename().string();
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
                left.push_back(e.path().string());
        }
        return left;
    }
};

TEST_F(SpreadsheetTest, CoinsSheetHasTheCsvColumnsWithTextsAsTextsAndAmountsInCents) {
    cli::ExportOptions o = options();
    o.with_blank = true;
    ASSERT_EQ(cli::run_export(context(), o), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const Workbook w = read_workbook(read_bytes(o.output));
    const std::string sheet = w.members.at("xl/worksheets/sheet1.xml");

    // The header row: the CSV's columns, frozen, with a filter over every row.
    std::string header;
    for (char col = 'A'; col <= 'M'; ++col) {
        const Cell& c = w.coins.at(std::string(1, col) + "1");
        EXPECT_TRUE(c.text);
        header += (col == 'A' ? "" : ",") + c.content;
    }
    EXPECT_EQ(header, exchange::csv_header());
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("state=\"frozen\""), std::string::npos);
    EXPECT_NE(sheet.find("<autoFilter ref=\"A1:M5\"/>"), std::string::npos);

    struct Expect {
        const char* cell;
        bool text;
        std::string content;
        std::string format;
    };
    const std::vector<Expect> expected = {
        // File name, date, variety, grade and first year stay texts, blanks and zeros kept.
        {"A5", true, "0000005A", "General"},
        {"C5", true, "CLASSIC HEAD, \"LARGE\" <&>", "General"},
        {"E5", true, "1809", "General"},
        {"G5", true, "1809", "General"},
        {"I5", true, "06", "General"},
        {"I4", true, "7 ", "General"},
        {"G3", true, " 1860", "General"},
        {"H4", true, "BRONZE \u00A2", "General"},
        {"J2", true, "F", "General"},
        // Numbers as the CSV shows them; values and costs with two decimals shown.
        {"D5", false, "0.5", "General"},
        {"F5", false, "1", "General"},
        {"K4", false, "-2", "General"},
        {"L5", false, "12345.67", "0.00"},
        {"M5", false, "493.47", "0.00"},
        {"L4", false, "0.1", "0.00"},
        {"M4", false, "10000000000", "0.00"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.cell);
        ASSERT_TRUE(w.coins.count(e.cell));
        const Cell& c = w.coins.at(e.cell);
        EXPECT_EQ(c.text, e.text);
        if (e.text) {
            EXPECT_EQ(c.content, e.content);
        } else {
            EXPECT_EQ(std::stod(c.content), std::stod(e.content)) << c.content;
        }
        EXPECT_EQ(w.format_of(c), e.format);
    }
    // A grade of two blanks is an empty cell, as it is an empty field in the CSV.
    EXPECT_TRUE(!w.coins.count("I3") || w.coins.at("I3").content.empty());
    // The leading blank survives an XML reader: the text says its blanks are kept.
    EXPECT_NE(sheet.find("<t xml:space=\"preserve\"> 1860</t>"), std::string::npos);
    EXPECT_TRUE(scratch_left().empty());
}

// The series sheet holds the totals stats gives, blank records and all.
TEST_F(SpreadsheetTest, SeriesSheetHoldsTheTotalsStatsGives) {
    ASSERT_EQ(cli::run_export(context(), options()), 0) << err.str();
    const Workbook w = read_workbook(read_bytes(options().output));
    cli::StatsOptions s;
    s.format = cli::TableFormat::json;
    ASSERT_EQ(cli::run_stats(context(), s), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> rows;
    while (std::getline(lines, line)) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 3u);

    const std::vector<std::string> headings = {
        "denomination", "series", "files", "records", "blank_records",
        "coins",        "cost",   "value", "gain",    "gain_percent",
        "average_cost", "AG",     "G",     "VG",      "F",
        "VF",           "EF",     "AU",    "MS",      "no_grade"};
    for (std::size_t i = 0; i < headings.size(); ++i)
        EXPECT_EQ(w.series.at(std::string(1, static_cast<char>('A' + i)) + "1").content,
                  headings[i]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const std::string n = std::to_string(r + 2);
        EXPECT_EQ(w.series.at("B" + n).content, rows[r]["series"]);
        EXPECT_EQ(std::stol(w.series.at("E" + n).content), rows[r]["blank_records"].get<long>());
        EXPECT_EQ(std::stol(w.series.at("F" + n).content), rows[r]["coins"].get<long>());
        for (auto [column, key] : {std::pair<const char*, const char*>{"G", "cost"},
                                   {"H", "value"},
                                   {"I", "gain"},
                                   {"K", "average_cost"}}) {
            // The figure itself, not only as shown: a sum of the column adds what stats prints.
            const Cell& c = w.series.at(column + n);
            EXPECT_EQ(std::stod(c.content), rows[r][key].get<double>()) << key;
            EXPECT_EQ(w.format_of(c), "0.00") << key;
        }
        // The percentage to the tenth stats prints (2401.8, not 2401.78).
        const Cell& percent = w.series.at("J" + n);
        EXPECT_EQ(std::stod(percent.content), rows[r]["gain_percent"].get<double>());
        EXPECT_EQ(w.format_of(percent), "0.0");
    }
    EXPECT_EQ(w.series.at("B4").content, "TOTAL");
    EXPECT_EQ(w.series.at("E4").content, "1");
}

// Blank records are left out of every format alike, and never silently.
TEST_F(SpreadsheetTest, BlankRecordsLeftOutAreCountedInEveryFormat) {
    for (cli::ExportFormat format : {cli::ExportFormat::csv, cli::ExportFormat::json,
                                     cli::ExportFormat::sqlite, cli::ExportFormat::xlsx}) {
        for (bool with_blank : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (with_blank ? " with" : ""));
            cli::ExportOptions o;
            o.format = format;
            o.with_blank = with_blank;
            // All eight runs write to the same path, so each after the first has to replace the
            // output of the one before.
            o.force = true;
            o.output = (root / "out").string();
            cli::Context job = context();
            job.command = "export";  // as the command line names it
            ASSERT_EQ(cli::run_export(job, o), 0) << err.str();
            EXPECT_EQ(err.str(), with_blank ? ""
                                            : "quarvel export: 1 blank record left out; "
                                              "--with-blank keeps them\n");
            const std::string bytes = read_bytes(o.output);
            std::size_t rows = 0;
            if (format == cli::ExportFormat::xlsx) {
                // Counts rows by their cell in column A, the file name, less the header. The
                // columns end at M, so no two-letter column such as AA can be counted by mistake.
                for (const auto& [ref, cell] : read_workbook(bytes).coins)
                    rows += ref[0] == 'A' && ref != "A1";
            } else if (format == cli::ExportFormat::sqlite) {
                const std::string db = (root / "out").string();
                FILE* p = popen(("sqlite3 " + db + " 'SELECT COUNT(*) FROM coins'").c_str(), "r");
                ASSERT_NE(p, nullptr);
                char buf[64] = {};
                // popen starts a shell, which succeeds even when sqlite3 is not installed; that
                // shows only here, as no output to read.
                ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr) << "no sqlite3 shell";
                pclose(p);
                rows = std::stoul(buf);
            } else {
                // CSV and JSON both have one line to a record; CSV has its header line on top,
                // which the next line takes off.
                for (char c : bytes) rows += c == '\n';
                if (format == cli::ExportFormat::csv) --rows;
            }
            EXPECT_EQ(rows, with_blank ? 4u : 3u);
            // Looks for the blank record's date in the raw bytes. The texts stand there plainly in
            // CSV, JSON and SQLite, but the members of a workbook are compressed, so for xlsx the
            // date is not expected even when the record is there.
            EXPECT_EQ(bytes.find(" 1860") != std::string::npos,
                      with_blank && format != cli::ExportFormat::xlsx);
        }
    }
}

TEST_F(SpreadsheetTest, NeverOntoATerminal) {
    // An empty name and "-" both mean standard output. Whether that is a terminal is an option, so
    // the test needs no real one.
    for (const char* output : {"", "-"}) {
        SCOPED_TRACE(output);
        cli::ExportOptions o = options();
        o.output = output;
        o.output_is_terminal = true;
        EXPECT_EQ(cli::run_export(context(), o), cli::status::usage);
        EXPECT_NE(err.str().find("--format xlsx needs -o FILE"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        // Standard output that is a file or a pipe takes the workbook.
        o.output_is_terminal = false;
        ASSERT_EQ(cli::run_export(context(), o), 0) << err.str();
        // The signature that opens a zip file, at the very start: nothing may be written to the
        // stream before the workbook.
        EXPECT_EQ(out.str().rfind("PK\x03\x04", 0), 0u);
        // Row 4 is the 0000005A coin, as the blank record is left out.
        EXPECT_EQ(read_workbook(out.str()).coins.at("I4").content, "06");
        // "-" must not be taken for the name of a file in the current folder.
        EXPECT_FALSE(std::filesystem::exists("-"));
    }
    // With -o, a terminal does not matter.
    cli::ExportOptions o = options();
    o.output_is_terminal = true;
    EXPECT_EQ(cli::run_export(context(), o), 0) << err.str();
}

// Standard output, a device or a FIFO takes the workbook as a shell redirection would: it is
// made in a private folder in TMPDIR, which goes whether the copy gets through or not.
TEST_F(SpreadsheetTest, ThroughADeviceTheWorkbookIsMadeInTheTemporaryFolderAndRemoved) {
    const std::filesystem::path tmp = root / "tmp", folder = root / "folder";
    std::filesystem::create_directory(tmp);
    std::filesystem::create_directory(folder);
    const data::Environment tmpdir = data::fixed_environment({{"TMPDIR", tmp.string()}});
    struct Case {
        std::string output;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"/dev/null", 0, ""},
        {"/dev/full", cli::status::io_error, "/dev/full: No space left on device"},
        {folder.string(), cli::status::io_error, folder.string() + " is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        cli::ExportOptions o = options();
        o.output = c.output;
        err.str("");
        cli::Context job = context();
        job.env = tmpdir;
        EXPECT_EQ(cli::run_export(job, o), c.status) << err.str();
        if (!c.message.empty()) {
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        }
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_TRUE(scratch_left().empty());
    }
    // A standard output that takes nothing (a closed pipe).
    std::ostringstream refusing;
    refusing.setstate(std::ios::badbit);
    cli::Context job{dir.string(), fs, refusing, err, &in};
    job.env = tmpdir;
    cli::ExportOptions o = options();
    o.output = "-";
    err.str("");
    EXPECT_EQ(cli::run_export(job, o), cli::status::io_error);
    EXPECT_NE(err.str().find("cannot write standard output"), std::string::npos) << err.str();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The library writes by name, so only into a folder made fresh for it that nobody else may
// enter; on any failure the output is not there or whole, and the scratch folder goes.
TEST_F(SpreadsheetTest, WritesOnlyInAFreshPrivateFolderAndCleansUpOnEveryFailure) {
    struct Watch : data::ForwardingFileSystem {
        using ForwardingFileSystem::ForwardingFileSystem;
        void create_private_folder(const std::string& path) override {
            ForwardingFileSystem::create_private_folder(path);
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            modes.push_back(st.st_mode & 07777);
            folders.push_back(path);
        }
        std::vector<unsigned> modes;
        std::vector<std::string> folders;
    };
    Watch watch(*real_fs);
    const cli::Context job{dir.string(), watch, out, err, &in};
    ASSERT_EQ(cli::run_export(job, options()), 0) << err.str();
    ASSERT_EQ(watch.modes, std::vector<unsigned>{0700});
    EXPECT_EQ(data::folder_of(watch.folders[0]), root.string());
    EXPECT_FALSE(std::filesystem::exists(watch.folders[0]));
    const std::string whole = read_bytes(options().output);

    for (long n = 1;; ++n) {
        std::filesystem::remove(options().output);
        fs.reset_count();
        fs.fail_call(n, ENOSPC);
        const int status = cli::run_export(context(), options());
        if (!fs.fired()) {
            EXPECT_EQ(status, 0);
            break;
        }
        SCOPED_TRACE("call " + std::to_string(n));
        if (std::filesystem::exists(options().output)) {
            EXPECT_EQ(read_workbook(read_bytes(options().output)).coins.at("I4").content, "06");
        } else {
            EXPECT_EQ(status, cli::status::io_error) << err.str();
            EXPECT_FALSE(err.str().empty());
        }
        // A failure while cleaning up may leave the folder, never a failure before it.
        for (const std::string& left : scratch_left()) {
            EXPECT_TRUE(std::filesystem::is_empty(left) ||
                        std::filesystem::exists(std::filesystem::path(left) / "coins.xlsx"))
                << left;
            std::filesystem::remove_all(left);
        }
    }
    fs.disarm();
    EXPECT_FALSE(whole.empty());
}

// The workbook appears whole or not at all, after a power cut too: flushed in its scratch
// folder, renamed into place, and the output's folder flushed, in that order.
TEST_F(SpreadsheetTest, TheWorkbookIsFlushedBeforeItIsRenamedIntoPlace) {
    CallLog log(*real_fs);
    const cli::Context job{dir.string(), log, out, err, &in};
    const std::string path = options().output;
    ASSERT_EQ(cli::run_export(job, options()), 0) << err.str();
    long flushed = -1, renamed = -1;
    for (std::size_t i = 0; i < log.calls.size(); ++i) {
        const std::string& call = log.calls[i];
        if (call.rfind("flush " + path + ".", 0) == 0 && flushed < 0)
            flushed = static_cast<long>(i);
        if (call.rfind("rename " + path + ".", 0) == 0 && call.size() > path.size() &&
            call.compare(call.size() - path.size() - 1, std::string::npos, " " + path) == 0)
            renamed = static_cast<long>(i);
    }
    const long folder = log.find("flush-folder " + root.string());
    EXPECT_GE(flushed, 0);
    EXPECT_GT(renamed, flushed);
    EXPECT_GT(folder, renamed);
}

// A sheet holds 1048576 rows, the header one of them: a collection of exactly that many
// records less one is written whole, and one more is refused with advice before any file
// takes the output's name.
TEST_F(SpreadsheetTest, TheCoinsSheetTakesRecordsUpToTheLastRowASheetHas) {
    constexpr int files = 1271, records = 825;  // 1048575 records
    static_assert(static_cast<long>(files) * records == 1048576 - 1);
    const auto large = root / "large";
    write_large_collection(large, files + 1, records);
    cli::ExportOptions o = options();
    for (int f = 0; f < files; ++f) o.files.push_back(large_collection_file_name(f));
    ASSERT_EQ(cli::run_export(context(large), o), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(o.output));
    std::filesystem::remove(o.output);

    o.files.push_back(large_collection_file_name(files));
    EXPECT_EQ(cli::run_export(context(large), o), cli::status::data_error);
    EXPECT_NE(err.str().find("a sheet holds at most 1048575 records"), std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(o.output));
    EXPECT_TRUE(scratch_left().empty());
}

// Where LibreOffice is installed, it reads the workbook as a spreadsheet user sees it: each
// sheet saved as CSV with the cells as shown.
TEST_F(SpreadsheetTest, LibreOfficeShowsTheCells) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed; the cells are read from the XML above";
    cli::ExportOptions o = options();
    o.with_blank = true;
    ASSERT_EQ(cli::run_export(context(), o), 0) << err.str();
    const std::string command =
        "cd " + root.string() + " && HOME=" + root.string() +
        " soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
        "true,true,false,false,-1' coins.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string coins = read_bytes(root / "coins-coins.csv");
    const std::string series = read_bytes(root / "coins-series.csv");
    for (const std::string& line : {
             exchange::csv_header(),
             std::string(
                 "000001A1,SMALL CENT,INDIAN HEAD,1,1859,1,1859,COPPER-NICKEL,12,F,3,1.50,0.75"),
             std::string("000001A1,SMALL CENT,INDIAN HEAD,1,1859,2, 1860,BLANKED,,,1,2.00,1.00"),
             std::string("000001A1,SMALL CENT,INDIAN HEAD,1,1859,3,1864,BRONZE \u00A2,7 ,G,-2,0.10,"
                         "10000000000.00"),
             std::string(
                 "0000005A,HALF CENT,\"CLASSIC HEAD, \"\"LARGE\"\" <&>\",0.5,1809,1,1809,,06,"
                 "G,1,12345.67,493.47"),
         }) {
        EXPECT_NE(coins.find(line + "\n"), std::string::npos) << line << "\n" << coins;
    }
    EXPECT_NE(series.find("\nSMALL CENT,INDIAN HEAD,1,3,1,2,"), std::string::npos) << series;
    EXPECT_NE(series.find("\n,TOTAL,2,4,1,3,"), std::string::npos) << series;
}

}  // namespace
}  // namespace quarvel::testing
