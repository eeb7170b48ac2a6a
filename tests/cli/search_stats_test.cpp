// Search and stats: what each filter selects, the single-precision sums the value report
// makes, and the bar chart's width.
#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/search.h"
#include "data/directory_lock.h"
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
        std::istringstream lines(search(o));
        std::string line;
        std::vector<std::string> hits;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::vector<std::string> f;
            std::stringstream s(line);
            std::string field;
            while (std::getline(s, field, ',')) f.push_back(field);
            hits.push_back(f[0] + "#" + f[5]);
        }
        return hits;
    }
};

TEST_F(SearchStatsTest, SearchFilters) {
    struct Case {
        std::string text;
        std::optional<std::string> below, face;
        std::vector<std::string> hits;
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
        EXPECT_EQ(found(o), c.hits)
            << c.text << " " << c.below.value_or("") << " " << c.face.value_or("");
    }
}

TEST_F(SearchStatsTest, SearchTableIsAlignedAndCounted) {
    cli::SearchOptions o;
    o.text = "morgan";
    EXPECT_EQ(search(o),
              "FILE     SERIES                          REC  DATE     VARIETY              GR    "
              "QTY      VALUE       COST\n"
              "000100A1 MORGAN                            1 1878     8 TF                 63      "
              "3       1.00       0.00\n"
              "1 record\n");
}

TEST_F(SearchStatsTest, SearchRefusesBadFilters) {
    for (auto [below, face] :
         {std::pair<std::string, std::string>{"1", ""}, {"72", ""}, {"1A", ""}, {"", "x5"}}) {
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
}

TEST_F(SearchStatsTest, StatsTableShowsDashesAndABarChartThatFitsTheColumns) {
    for (int columns : {80, 120}) {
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
        EXPECT_NE(text.find(" 3.00         3.00        -       0.00\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quarvel::testing
