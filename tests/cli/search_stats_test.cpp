// Search and stats: what each filter selects, the single-precision sums the value report
// makes, and tables that fit the terminal.
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/command_line.h"
#include "cli/needed.h"
#include "cli/search.h"
#include "cli/stats.h"
#include "data/directory_lock.h"
#include "data/standard_output.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class SearchStatsTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(3, "SMALL CENT", "LINCOLN WHEAT", 1, "1909", "000001A1"),
                      description(2, "HALF CENT", "DRAPED BUST", 0.5f, "1800", "0000005A"),
                      description(1, "DOLLAR", "MORGAN", 100, "1878", "000100A1")});
        write_coins("000001A1", {coin("1909-S", "VDB", "12", 1, 700, 500),
                                 coin("1910", "PLAIN", "  ", 2, 0.5f, 0.25f),
                                 coin(" 1911", "VDB BLANKED", "20", 0, 0, 0)});
        write_coins("0000005A",
                    {coin("1800", "", "6A", 1, 16777216, 10), coin("1802", "vdb", "40", 1, 1, 0)});
        write_coins("000100A1", {coin("1878", "8 TF", "63", 3, 1, 0)});
    }
    std::string search(cli::SearchOptions o) {
        EXPECT_EQ(cli::run_search(context(), o), 0) << err.str();
        return out.str();
    }
    // The files and record numbers a search finds, from its CSV form.
    std::vector<std::string> found(cli::SearchOptions o) {
        o.format = cli::TableFormat::csv;
        return rows_found(search(o));
    }
};

TEST_F(SearchStatsTest, SearchFilters) {
    struct Case {
        std::string text;
        std::optional<std::string> below, face;
        std::vector<std::string> hits;
        bool with_blank = false;
    };
    const std::vector<Case> cases = {
        // Date or variety in any case; blank records never.
        {"vdb", {}, {}, {"000001A1#1", "0000005A#2"}},
        {"1910", {}, {}, {"000001A1#2"}},
        // A series or denomination match takes every record of its files.
        {"wheat", {}, {}, {"000001A1#1", "000001A1#2"}},
        {"Half", {}, {}, {"0000005A#1", "0000005A#2"}},
        // Grades compare as the checklist reads them: blanks and letters after a digit.
        {"", "12", {}, {"000001A1#2", "0000005A#1"}},
        {"", "13", {}, {"000001A1#1", "000001A1#2", "0000005A#1"}},
        // One digit is the grade with a leading zero: 7 is 07, so 6A is below it and 12 is not.
        {"", "7", {}, {"000001A1#2", "0000005A#1"}},
        {"", "07", {}, {"000001A1#2", "0000005A#1"}},
        {"", "0", {}, {}},
        // Blank records only when asked for.
        {"1911", {}, {}, {}},
        {"1911", {}, {}, {"000001A1#3"}, true},
        {"", "21", {}, {"000001A1#1", "000001A1#2", "000001A1#3", "0000005A#1"}, true},
        // The face value matches exactly as the selection does: .5 finds 0.5.
        {"", {}, ".5", {"0000005A#1", "0000005A#2"}},
        {"", {}, "100", {"000100A1#1"}},
        {"", {}, "0.1", {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        cli::SearchOptions o;
        o.text = c.text;
        o.grade_below = c.below;
        o.face_value = c.face;
        o.with_blank = c.with_blank;
        EXPECT_EQ(found(o), c.hits) << c.text << " " << c.below.value_or("") << " "
                                    << c.face.value_or("") << " " << c.with_blank;
    }
}

// COST before VALUE, as the screens have them; on a narrower terminal the series goes first,
// then the record number, the cost and the value.
TEST_F(SearchStatsTest, SearchTableIsAlignedCountedAndFitsTheTerminal) {
    write_coins("000100A1", {coin("1878", "8 TF", "63", 3, 1.5f, 0.25f)});
    const std::vector<std::pair<int, std::string>> cases = {
        {107,
         "FILE     SERIES                          REC DATE     VARIETY              GR    QTY  "
         "     COST      VALUE\n"
         "000100A1 MORGAN                            1 1878     8 TF                 63      3  "
         "     0.25       1.50\n"},
        {80,
         "FILE      REC DATE     VARIETY              GR    QTY       COST      VALUE\n"
         "000100A1    1 1878     8 TF                 63      3       0.25       1.50\n"},
        {71,
         "FILE     DATE     VARIETY              GR    QTY       COST      VALUE\n"
         "000100A1 1878     8 TF                 63      3       0.25       1.50\n"},
        {50,
         "FILE     DATE     VARIETY              GR    QTY\n"
         "000100A1 1878     8 TF                 63      3\n"},
        {40,
         "FILE     DATE     VARIETY\n"
         "000100A1 1878     8 TF\n"},
    };
    for (const auto& [columns, table] : cases) {
        cli::SearchOptions o;
        o.text = "morgan";
        o.columns = columns;
        EXPECT_EQ(search(o), table + "1 record\n") << columns;
    }
}

TEST_F(SearchStatsTest, SearchRefusesBadFilters) {
    for (auto [below, face] : {std::pair<std::string, std::string>{"A", ""},
                               {"72", ""},
                               {"1A", ""},
                               {"123", ""},
                               {"", "x5"}}) {
        cli::SearchOptions o;
        if (!below.empty()) o.grade_below = below;
        if (!face.empty()) o.face_value = face;
        EXPECT_EQ(cli::run_search(context(), o), cli::status::usage) << below << face;
        EXPECT_TRUE(out.str().empty());
    }
    auto lock = data::lock_directory(dir.string());
    EXPECT_EQ(cli::run_search(context(), {}), cli::status::in_use);
}

TEST_F(SearchStatsTest, StatsSumInSinglePrecisionAsTheValueReportDoes) {
    cli::StatsOptions o;
    o.format = cli::TableFormat::json;
    ASSERT_EQ(cli::run_stats(context(), o), 0) << err.str();
    std::vector<nlohmann::json> rows;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 4u);
    const nlohmann::json& half = rows[1];
    EXPECT_EQ(half["series"], "DRAPED BUST");
    // 16777216 + 1 is 16777216 again in single precision.
    EXPECT_EQ(half["value"].get<double>(), 16777216.0);
    EXPECT_EQ(half["coins"], 2);
    const nlohmann::json& total = rows[3];
    EXPECT_EQ(total["series"], "TOTAL");
    EXPECT_EQ(total["files"], 3);
    EXPECT_EQ(total["records"], 6);
    EXPECT_EQ(total["coins"], 8);
    EXPECT_EQ(total["cost"].get<double>(), 510.5);
    EXPECT_EQ(total["value"].get<double>(), 16777216.0f + 701.0f + 3.0f);
    EXPECT_EQ(total["grades"]["F"], 1);
    EXPECT_EQ(total["grades"]["G"], 1);  // "6A" reads as 6
    EXPECT_EQ(total["grades"]["EF"], 1);
    EXPECT_EQ(total["grades"]["MS"], 3);
    EXPECT_EQ(total["grades"]["none"], 2);
    EXPECT_TRUE(rows[2]["gain_percent"].is_null());  // the Morgan dollar cost nothing
    EXPECT_EQ(total["blank_records"], 1);
}

// A description whose name is no plain coin-file name is left out of the totals, so they are
// not the value report's: stats names it and ends with 65, the others' totals given.
TEST_F(SearchStatsTest, StatsNamesTheFilesItLeavesOut) {
    write_master({description(3, "SMALL CENT", "LINCOLN WHEAT", 1, "1909", "000001A1"),
                  description(1, "DOLLAR", "ELSEWHERE", 100, "1878", "../OUT")});
    cli::StatsOptions o;
    o.format = cli::TableFormat::csv;
    EXPECT_EQ(cli::run_stats(context(), o), cli::status::data_error);
    EXPECT_NE(err.str().find("left out \"../OUT\": a description names it, but it is not a "
                             "plain coin-file name"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("\r\n,TOTAL,1,3,3,500.50,701.00,"), std::string::npos) << out.str();
}

// Money as the table shows it, with two decimals, not the shortest text of a float sum; the
// blank record the totals hold is counted.
TEST_F(SearchStatsTest, StatsMoneyHasTwoDecimalsInEveryFormat) {
    write_coins("000100A1", {coin("1878", "8 TF", "63", 3, 22.543333f, 0.1f)});
    cli::StatsOptions o;
    o.format = cli::TableFormat::csv;
    ASSERT_EQ(cli::run_stats(context(), o), 0) << err.str();
    const std::string csv = out.str();
    EXPECT_NE(
        csv.find("\r\nDOLLAR,MORGAN,1,1,3,0.30,67.63,67.33,22443.3,0.10,0,0,0,0,0,0,0,3,0,0\r\n"),
        std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n,TOTAL,3,6,8,510.80,16777984.00,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",2,1\r\n"), std::string::npos) << csv;  // no grade 2, one blank record

    o.format = cli::TableFormat::json;
    ASSERT_EQ(cli::run_stats(context(), o), 0) << err.str();
    const std::string json = out.str();
    EXPECT_NE(json.find("\"series\":\"MORGAN\",\"files\":1,\"records\":1,\"blank_records\":0,"
                        "\"coins\":3,\"cost\":0.30,\"value\":67.63,\"gain\":67.33,"
                        "\"gain_percent\":22443.3,\"average_cost\":0.10,"),
              std::string::npos)
        << json;
    std::istringstream lines(json);
    std::string line;
    while (std::getline(lines, line)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

TEST_F(SearchStatsTest, StatsTableShowsDashesAndABarChartThatFitsTheColumns) {
    for (int columns : {80, 131}) {
        cli::StatsOptions o;
        o.columns = columns;
        ASSERT_EQ(cli::run_stats(context(), o), 0) << err.str();
        const std::string text = out.str();
        EXPECT_NE(text.find("DOLLAR MORGAN"), std::string::npos);
        std::istringstream lines(text.substr(text.find("VALUE BY SERIES")));
        std::string line;
        std::getline(lines, line);
        std::size_t longest = 0;
        while (std::getline(lines, line)) {
            if (line.find('#') == std::string::npos) continue;
            EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
            longest = std::max(longest, line.size());
        }
        // The largest value fills the line, short of the last column, where a terminal wraps.
        EXPECT_EQ(longest, static_cast<std::size_t>(columns - 1)) << text;
        // No gain in percent without a cost.
        if (columns == 131) {
            EXPECT_NE(text.find(" 3.00         3.00        -       0.00\n"), std::string::npos)
                << text;
        }
    }
}

// Every line of the table fits, whatever the width; the columns go in the order the README
// gives, and the series column narrows before any goes.
TEST_F(SearchStatsTest, StatsTableFitsTheTerminalDroppingColumnsInOrder) {
    const std::vector<std::string> headings = {"FILES", "RECORDS", "COINS", "COST",
                                               "VALUE", "GAIN",    "GAIN%", "AVG COST"};
    struct Case {
        int columns;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {200, headings},
        {120, headings},
        {100, {"FILES", "RECORDS", "COINS", "COST", "VALUE", "GAIN", "GAIN%"}},
        {80, {"FILES", "COINS", "COST", "VALUE", "GAIN"}},
        {60, {"COINS", "COST", "VALUE"}},
        {40, {"VALUE"}},
    };
    write_coins("0000005A",
                {coin("1800", "", "6A", 1, 1600, 10), coin("1802", "vdb", "40", 1, 1, 0)});
    for (const Case& c : cases) {
        cli::StatsOptions o;
        o.columns = c.columns;
        ASSERT_EQ(cli::run_stats(context(), o), 0) << err.str();
        const std::string text = out.str();
        std::istringstream lines(text);
        std::string heading, line;
        std::getline(lines, heading);
        std::vector<std::string> kept;
        for (const std::string& h : headings) {
            const std::size_t at = heading.find(h);
            const bool whole = at != std::string::npos &&
                               (at + h.size() == heading.size() || heading[at + h.size()] == ' ');
            if (whole && !(h == "COST" && heading.find("AVG COST") == at - 4)) kept.push_back(h);
        }
        EXPECT_EQ(kept, c.kept) << c.columns << "\n" << text;
        EXPECT_EQ(heading.rfind("SERIES", 0), 0u);
        while (std::getline(lines, line))
            EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns))
                << c.columns << ": " << line;
        EXPECT_NE(text.find("blank records in these totals: 1"), std::string::npos) << text;
        EXPECT_NE(text.find("SMALL CENT LINCOLN"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quarvel::testing

namespace quarvel::testing {
namespace {

// COLUMNS when it is a number of 40 or more, else the terminal's width, else 80.
// The largest values a record may hold: in the tables of search, needed and stats a figure
// too wide for its column is shown right-aligned in exponent form with 3 significant digits,
// so every line still fits; CSV keeps the whole number.
TEST_F(SearchStatsTest, AFigureTooWideForItsColumnIsShownShorterSoEveryLineFits) {
    write_master({description(2, "DOLLAR", "HUGE", 100, "1878", "000100A1")});
    write_coins("000100A1", {coin("1878", "8 TF", "63", 1, 3.4e38f, -3.4e38f),
                             coin("1879", "CC", "10", 0, 1e30f, 123456789012.0f)});
    using Run = std::function<int(const cli::Context&, cli::TableFormat, int)>;
    const std::vector<std::pair<const char*, Run>> commands = {
        {"search",
         [](const cli::Context& job, cli::TableFormat format, int columns) {
             cli::SearchOptions o;
             o.text = "18";
             o.format = format;
             o.columns = columns;
             return cli::run_search(job, o);
         }},
        {"needed",
         [](const cli::Context& job, cli::TableFormat format, int columns) {
             cli::NeededOptions o;
             o.below = "71";
             o.format = format;
             o.columns = columns;
             return cli::run_needed(job, o);
         }},
        {"stats",
         [](const cli::Context& job, cli::TableFormat format, int columns) {
             cli::StatsOptions o;
             o.format = format;
             o.columns = columns;
             return cli::run_stats(job, o);
         }},
    };
    for (const auto& [name, run] : commands) {
        for (int columns : {40, 80, 131}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(columns));
            ASSERT_EQ(run(context(), cli::TableFormat::table, columns), 0) << err.str();
            const std::string text = out.str();
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                std::size_t shown = 0;
                for (unsigned char c : line) shown += (c & 0xC0) != 0x80;
                EXPECT_LT(shown, static_cast<std::size_t>(columns)) << line;
            }
            // The value column is kept at every width but the narrowest search and needed.
            if (columns >= 80 || std::string(name) == "stats") {
                EXPECT_NE(text.find(" 3.40e+38"), std::string::npos) << text;
            }
            if (columns >= 131 && std::string(name) != "stats") {
                EXPECT_NE(text.find(" -3.40e+38"), std::string::npos) << text;
                EXPECT_NE(text.find(" 1.23e+11"), std::string::npos) << text;
            }
            EXPECT_EQ(text.find("3399999952"), std::string::npos) << text;
        }
        // The open formats keep the whole number, as the export writes it.
        for (const cli::TableFormat format : {cli::TableFormat::csv, cli::TableFormat::json}) {
            ASSERT_EQ(run(context(), format, 80), 0) << err.str();
            const std::string text = out.str();
            EXPECT_EQ(text.find("3.40e+38"), std::string::npos) << name << ": " << text;
            // Search's rows keep the export's number; stats takes the value report's money
            // digits, the shortest decimal that reads back as the stored value.
            EXPECT_TRUE(text.find("3.4e+38") != std::string::npos ||
                        text.find("340000000000000000000000000000000000000.00") !=
                            std::string::npos)
                << name << ": " << text;
        }
    }
}

TEST_F(SearchStatsTest, TablesFitColumnsElseTheTerminalElse80) {
    const int fallback = data::standard_output_columns().value_or(80);
    const std::vector<std::pair<std::optional<std::string>, int>> cases = {
        {"200", 200},      {"40", 40},        {"39", fallback}, {"0", fallback},
        {"abc", fallback}, {"1e3", fallback}, {"", fallback},   {std::nullopt, fallback},
    };
    for (const auto& [columns, width] : cases) {
        SCOPED_TRACE(columns.value_or("(unset)"));
        std::map<std::string, std::string, std::less<>> vars;
        if (columns) vars["COLUMNS"] = *columns;
        std::ostringstream cli_out, cli_err;
        const std::string data = dir.string();
        const char* argv[] = {"quarvel", "--data", data.c_str(), "search", "morgan"};
        ASSERT_EQ(cli::run_command_line(
                      5, argv, [](cli::Context&) { return 0; }, cli_out, cli_err,
                      data::fixed_environment(vars)),
                  0)
            << cli_err.str();
        cli::SearchOptions o;
        o.text = "morgan";
        o.columns = width;
        EXPECT_EQ(cli_out.str(), search(o));
    }
}

}  // namespace
}  // namespace quarvel::testing
