// The value report on the screen, stats, the spreadsheet's series sheet and the database's
// coin_files read side by side over one collection: every file's cost and value and the
// grand totals agree to the cent.
#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/export.h"
#include "cli/search.h"
#include "cli/stats.h"
#include "reports/report_value.h"
#include "support/harness.h"
#include "support/large_collection.h"

namespace quarvel::testing {
namespace {

// A cost and a value as a front end shows them.
struct Figures {
    std::string cost, value;
};
using BySeries = std::map<std::string, Figures>;  // "DENOMINATION/SERIES"

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The screens mark a figure too wide for its place with "%"; the digits are the same.
std::string digits_of(std::string_view shown) {
    std::string s = trimmed(shown);
    if (!s.empty() && s.front() == '%') s.erase(0, 1);
    return s;
}

double number_of(const std::string& text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << text;
    return v;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Report {
    BySeries lines;
    Figures total;
};

// What the report showed over its pages: a line per file (denomination from column 5,
// series from 25, the two figures from 55 on) and the two totals.
Report read_report_screens(const std::vector<console::ScriptedBackend::Snapshot>& pages) {
    Report r;
    for (const auto& page : pages) {
        for (int row = 2; row <= 21; ++row) {
            const std::string text = page.screen.row_text(row);
            if (text.compare(14, 14, "TOTAL COST  - ") == 0) {
                r.total.cost = digits_of(text.substr(28));
            } else if (text.compare(14, 14, "TOTAL VALUE - ") == 0) {
                r.total.value = digits_of(text.substr(28, 20));
            } else if (text[4] != ' ') {
                const std::vector<std::string> figures = words(text.substr(54));
                EXPECT_EQ(figures.size(), 2u) << text;
                if (figures.size() != 2) continue;
                const std::string key =
                    trimmed(text.substr(4, 20)) + '/' + trimmed(text.substr(24, 30));
                EXPECT_EQ(r.lines.count(key), 0u) << key;
                r.lines[key] = {digits_of(figures[0]), digits_of(figures[1])};
            }
        }
    }
    return r;
}

std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') {
            out.emplace_back();
        } else if (c != '\r') {
            out.back().push_back(c);
        }
    }
    return out;
}

// The members `wanted` of a zip archive, the others skipped.
std::map<std::string, std::string> unzip(const std::string& bytes,
                                         const std::vector<std::string>& wanted) {
    std::map<std::string, std::string> members;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    EXPECT_EQ(archive_read_open_memory(a, bytes.data(), bytes.size()), ARCHIVE_OK);
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e);
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
            archive_read_data_skip(a);
            continue;
        }
        std::string data;
        char buf[65536];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, static_cast<std::size_t>(n));
        members[name] = data;
    }
    archive_read_free(a);
    return members;
}

// The text between `open` (from `from`) and the next `close`, or nothing.
std::string between(const std::string& s, std::size_t from, const std::string& open,
                    const std::string& close, std::size_t limit) {
    const std::size_t a = s.find(open, from);
    if (a == std::string::npos || a >= limit) return {};
    const std::size_t b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// The cells of a sheet by reference ("G2"): a number as written, a text resolved.
std::map<std::string, std::string> sheet_cells(const std::string& sheet,
                                               const std::string& shared) {
    std::vector<std::string> strings;
    for (std::size_t at = 0; (at = shared.find("<si>", at)) != std::string::npos; ++at) {
        const std::string item = between(shared, at, "<si>", "</si>", shared.size());
        const std::size_t t = item.find('>', item.find("<t"));
        strings.push_back(item.substr(t + 1, item.find("</t>") - t - 1));
    }
    std::map<std::string, std::string> cells;
    for (std::size_t at = 0; (at = sheet.find("<c r=\"", at)) != std::string::npos; ++at) {
        const std::size_t end = sheet.find("</c>", at);
        const std::size_t tag_end = sheet.find('>', at);
        const std::string tag = sheet.substr(at, tag_end - at);
        const std::string ref = between(tag, 0, "r=\"", "\"", tag.size());
        if (tag.find("t=\"s\"") != std::string::npos) {
            cells[ref] = strings.at(std::stoul(between(sheet, at, "<v>", "</v>", end)));
        } else if (tag.find("t=\"inlineStr\"") != std::string::npos) {
            const std::size_t t = sheet.find('>', sheet.find("<t", tag_end));
            cells[ref] = sheet.substr(t + 1, sheet.find("</t>", t) - t - 1);
        } else {
            cells[ref] = between(sheet, at, "<v>", "</v>", end);
        }
    }
    return cells;
}

class ValueReportAgreementTest : public SessionTest {
  protected:
    ValueReportAgreementTest() : outputs(dir.string() + "-out") {
        std::filesystem::create_directories(outputs);
    }
    ~ValueReportAgreementTest() override {
        std::error_code ec;
        std::filesystem::remove_all(outputs, ec);
    }

    // The whole collection's value report on the screen, every page of it.
    Report screen_report() {
        open_master();
        keys.keys("w\r");
        const int pages = s.master_count / 19 + 1;
        for (int i = 0; i < pages; ++i) {
            keys.snapshot("page");
            keys.line("");
        }
        EXPECT_TRUE(run(reports::report_value));
        EXPECT_EQ(keys.snapshots().size(), static_cast<std::size_t>(pages));
        return read_report_screens(keys.snapshots());
    }

    cli::Context context() {
        out.str("");
        err.str("");
        return cli::Context{dir.string(), fs, out, err, nullptr};
    }

    // stats --format csv: each series' row, and the TOTAL row.
    Report stats() {
        cli::StatsOptions o;
        o.format = cli::TableFormat::csv;
        EXPECT_EQ(cli::run_stats(context(), o), 0) << err.str();
        Report r;
        std::istringstream lines(out.str());
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(csv_fields(line)[5], "cost");
        EXPECT_EQ(csv_fields(line)[6], "value");
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = csv_fields(line);
            if (f[0].empty() && f[1] == "TOTAL") {
                r.total = {f[5], f[6]};
            } else {
                r.lines[f[0] + '/' + f[1]] = {f[5], f[6]};
            }
        }
        return r;
    }

    // The series sheet: columns A and B name the series, G and H hold cost and value.
    std::map<std::string, std::pair<double, double>> series_sheet() {
        cli::ExportOptions o;
        o.format = cli::ExportFormat::xlsx;
        o.output = (outputs / "coins.xlsx").string();
        EXPECT_EQ(cli::run_export(context(), o), 0) << err.str();
        std::ifstream f(o.output, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        auto members = unzip(bytes, {"xl/worksheets/sheet2.xml", "xl/sharedStrings.xml"});
        const auto cells =
            sheet_cells(members["xl/worksheets/sheet2.xml"], members["xl/sharedStrings.xml"]);
        std::map<std::string, std::pair<double, double>> rows;
        for (int row = 2; cells.count("B" + std::to_string(row)); ++row) {
            const std::string n = std::to_string(row);
            const std::string a = cells.count("A" + n) ? cells.at("A" + n) : "";
            rows[a + '/' + cells.at("B" + n)] = {number_of(cells.at("G" + n)),
                                                 number_of(cells.at("H" + n))};
        }
        return rows;
    }

    // coin_files of the database: each file's total_cost and total_value.
    std::map<std::string, std::pair<double, double>> coin_files() {
        cli::ExportOptions o;
        o.format = cli::ExportFormat::sqlite;
        o.output = (outputs / "coins.db").string();
        EXPECT_EQ(cli::run_export(context(), o), 0) << err.str();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(o.output.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT denomination, series, total_cost, total_value FROM "
                                     "coin_files ORDER BY id",
                                     -1, &q, nullptr),
                  SQLITE_OK);
        std::map<std::string, std::pair<double, double>> rows;
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string key =
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) + '/' +
                reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            EXPECT_EQ(sqlite3_column_type(q, 2), SQLITE_FLOAT) << key;
            rows[key] = {sqlite3_column_double(q, 2), sqlite3_column_double(q, 3)};
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
        return rows;
    }

    // Every front end against the report; returns the report for checks of its own.
    Report expect_agreement() {
        const Report report = screen_report();
        const Report from_stats = stats();
        const auto sheet = series_sheet();
        const auto database = coin_files();
        EXPECT_FALSE(report.lines.empty());
        for (const auto& [key, shown] : report.lines) {
            SCOPED_TRACE(key);
            const bool everywhere =
                from_stats.lines.count(key) && sheet.count(key) && database.count(key);
            EXPECT_TRUE(everywhere);
            if (!everywhere) continue;
            EXPECT_EQ(from_stats.lines.at(key).cost, shown.cost);
            EXPECT_EQ(from_stats.lines.at(key).value, shown.value);
            EXPECT_EQ(sheet.at(key).first, number_of(shown.cost));
            EXPECT_EQ(sheet.at(key).second, number_of(shown.value));
            EXPECT_EQ(database.at(key).first, number_of(shown.cost));
            EXPECT_EQ(database.at(key).second, number_of(shown.value));
        }
        EXPECT_EQ(from_stats.total.cost, report.total.cost);
        EXPECT_EQ(from_stats.total.value, report.total.value);
        EXPECT_TRUE(sheet.count("/TOTAL"));
        if (sheet.count("/TOTAL")) {
            EXPECT_EQ(sheet.at("/TOTAL").first, number_of(report.total.cost));
            EXPECT_EQ(sheet.at("/TOTAL").second, number_of(report.total.value));
        }
        return report;
    }

    std::filesystem::path outputs;
    std::ostringstream out, err;
};

// Amounts whose single-precision form lies just below a half cent (2.675, 1.005), a tie
// held exactly (0.125), a sum that lands off the cent (ten times 0.1), a file worth nothing
// whose cost still counts, and a grand total of 1784342.375, which a float keeps exactly and
// whose shortest decimal is 1784342.4.
TEST_F(ValueReportAgreementTest, EveryFrontEndShowsTheReportsCents) {
    write_master({description(1, "SMALL CENT", "HALF CENTS", 1, "1909", "000001A1"),
                  description(2, "DIME", "TENTHS", 10, "1916", "000010A1"),
                  data::FileDescription::blank(),
                  description(1, "DOLLAR", "WORTHLESS", 100, "1878", "000100A1"),
                  description(1, "HALF DOLLAR", "LARGE", 50, "1916", "000050A1")});
    write_coins("000001A1", {coin("1909", "VDB", "12", 1, 2.675f, 1.005f)});
    write_coins("000010A1", {coin("1916", "", "40", 10, 0.1f, 0.125f),
                             coin("1917", "", "40", 1, 1.005f, 2.675f)});
    write_coins("000100A1", {coin("1878", "", "60", 1, 0.0f, 2.675f)});
    write_coins("000050A1", {coin("1916", "", "65", 1, 1784337.75f, 0.125f)});

    const Report report = expect_agreement();
    const BySeries expected = {{"SMALL CENT/HALF CENTS", {"1.01", "2.68"}},
                               {"DIME/TENTHS", {"3.93", "2.01"}},
                               {"HALF DOLLAR/LARGE", {"0.13", "1784337.80"}}};
    EXPECT_EQ(report.lines.size(), expected.size());
    for (const auto& [key, figures] : expected) {
        ASSERT_TRUE(report.lines.count(key)) << key;
        EXPECT_EQ(report.lines.at(key).cost, figures.cost) << key;
        EXPECT_EQ(report.lines.at(key).value, figures.value) << key;
    }
    EXPECT_EQ(report.total.cost, "7.73");
    EXPECT_EQ(report.total.value, "1784342.40");
}

// The sample collection, as a new user first sees it.
TEST_F(ValueReportAgreementTest, TheSamplesAgreeToTheCent) {
    const std::filesystem::path samples =
        (std::filesystem::path(QUARVEL_TEST_DATA) / ".." / ".." / ".." / "samples")
            .lexically_normal();
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().filename() != "README.md")
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
    }
    const Report report = expect_agreement();
    EXPECT_EQ(report.lines.size(), 7u);
    EXPECT_EQ(report.lines.at("SMALL CENT/INDIAN HEAD").cost, "574.81");
}

// The benchmark's collection: a thousand files of a thousand records, totals far past what a
// float holds to the cent.
TEST_F(ValueReportAgreementTest, TheLargeCollectionAgreesToTheCent) {
    write_large_collection(dir, 1000, 1000);
    const Report report = expect_agreement();
    EXPECT_EQ(report.lines.size(), 1000u);
}

}  // namespace
}  // namespace quarvel::testing
