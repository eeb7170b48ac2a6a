// Print one file: the page geometry of the printed listing, its lines and totals, the
// destination box's CANCEL and the progress display.
#include "reports/print_one_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "data/failure.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

constexpr const char* file_name = "000001A1";
const std::string date_line = std::string(34, ' ') + "12-22-2026";

class PrintOneFileTest : public SessionTest {
  protected:
    void coin_file(const std::vector<data::CoinRecord>& coins) {
        write_master({description(static_cast<int>(coins.size()), "SMALL CENT", "INDIAN HEAD", 1,
                                  "1859", file_name)});
        write_coins(file_name, coins);
        open_master();
    }
    // Face value 1, item 1, PRINTER in the destination box.
    void print_it() {
        keys.line("1");
        keys.line("1");
        keys.keys("\t\r");
        EXPECT_TRUE(run(reports::print_one_file));
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
    }
    // Each printer line as a letter: H the title line, C the column headings, R a record,
    // D the separator's date, T V P the totals block, - an empty line, ? anything else.
    std::string shape() const {
        std::string out;
        for (const std::string& l : paper()) {
            if (l.empty()) {
                out += '-';
            } else if (l.starts_with("         SMALL CENT")) {
                out += 'H';
            } else if (l.starts_with("         DATE")) {
                out += 'C';
            } else if (l.size() > 9 && l[9] >= '0' && l[9] <= '9') {
                out += 'R';
            } else if (l == date_line) {
                out += 'D';
            } else if (l.starts_with(std::string(29, ' ') + "TOTAL COST  - ")) {
                out += 'T';
            } else if (l.starts_with(std::string(29, ' ') + "TOTAL VALUE - ")) {
                out += 'V';
            } else if (l == std::string(29, ' ') + "DATE PRINTED 12-22-2026") {
                out += 'P';
            } else {
                out += '?';
            }
        }
        return out;
    }
};

// The listing of pages holding these numbers of record lines.
std::string expected_shape(const std::vector<int>& pages) {
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        out += "H-C" + std::string(static_cast<std::size_t>(pages[i]), 'R');
        if (i + 1 < pages.size()) {
            out += "------D------";
        } else {
            out += "-TVP";
            if (pages[i] > 0) out += std::string(static_cast<std::size_t>(59 - pages[i]), '-');
        }
    }
    return out;
}

TEST_F(PrintOneFileTest, PageGeometry) {
    struct Case {
        int records;
        std::vector<int> pages;
    };
    for (const Case& c : {Case{1, {1}}, Case{50, {50}}, Case{51, {51}}, Case{55, {55}},
                          Case{56, {50, 6}}, Case{100, {50, 50}}, Case{101, {50, 50, 1}}}) {
        SCOPED_TRACE(c.records);
        paper_sink.lines.clear();
        coin_file(numbered_coins(c.records));
        print_it();
        EXPECT_EQ(shape(), expected_shape(c.pages));
        EXPECT_EQ(paper().size() % 66, 0u);
        EXPECT_EQ(paper().size(), 66 * c.pages.size());
    }
}

TEST_F(PrintOneFileTest, EmptyFilePrintsHeadingAndTotalsOnly) {
    coin_file({});
    print_it();
    EXPECT_EQ(shape(), "H-C-TVP");
    EXPECT_EQ(paper()[0],
              "         SMALL CENT           INDIAN HEAD                   - 0 RECORDS");
    EXPECT_EQ(paper()[4], std::string(29, ' ') + "TOTAL COST  -      0.00");
    EXPECT_EQ(paper()[5], std::string(29, ' ') + "TOTAL VALUE -      0.00");
}

TEST_F(PrintOneFileTest, LinesAndTotals) {
    coin_file({coin("1909-S", "VDB", "63", 3, 2.0f, 1.0f), coin("1910", "", "  ", 0, 100, 50),
               coin("1911-D", "DOUBLED DIE", "04", -2, 1.5f, 1.25f)});
    print_it();
    ASSERT_EQ(shape(), expected_shape({3}));
    EXPECT_EQ(paper()[2],
              "         DATE        GRADE     VARIETY             QTY       COST      VALUE");
    EXPECT_EQ(paper()[3],
              "         1909-S      63        VDB                  3        1.00      2.00");
    EXPECT_EQ(paper()[5],
              "         1911-D      04        DOUBLED DIE         -2        1.25      1.50");
    // Quantity 0 adds nothing; a negative quantity subtracts.
    EXPECT_EQ(paper()[7], std::string(29, ' ') + "TOTAL COST  -      0.50");
    EXPECT_EQ(paper()[8], std::string(29, ' ') + "TOTAL VALUE -      3.00");
    EXPECT_EQ(paper()[9], std::string(29, ' ') + "DATE PRINTED 12-22-2026");
    // The screen shows the records as they go, in light grey on blue.
    EXPECT_EQ(at(1, 5, 6), "1909-S");
    EXPECT_EQ(at(3, 17, 11), "DOUBLED DIE");
    EXPECT_EQ(fg(3, 5), 7);
    EXPECT_EQ(bg(3, 5), 1);
}

TEST_F(PrintOneFileTest, TotalsAreSummedInSinglePrecision) {
    // 0.7 is not exact in single precision: a thousand products of 3 x 0.7 summed in float
    // come to 2099.99, not the exact 2100.00, and the listing must show that drift.
    std::vector<data::CoinRecord> coins(1000, coin("1901", "", "12", 3, 0.1f, 0.7f));
    coin_file(coins);
    print_it();
    float value = 0, cost = 0;
    for (int i = 0; i < 1000; ++i) {
        value = static_cast<float>(static_cast<long double>(value) + 3.0L * 0.1f);
        cost = static_cast<float>(static_cast<long double>(cost) + 3.0L * 0.7f);
    }
    char expect_cost[32], expect_value[32];
    std::snprintf(expect_cost, sizeof expect_cost, "%9.2f", static_cast<double>(cost));
    std::snprintf(expect_value, sizeof expect_value, "%9.2f", static_cast<double>(value));
    const auto n = paper().size();
    ASSERT_GT(n, 60u);
    EXPECT_STREQ(expect_cost, "  2099.99");
    // 1000 records: 20 pages, the last of 50 lines followed by 9 empty lines.
    EXPECT_EQ(n, 20u * 66u);
    EXPECT_EQ(paper()[n - 12], std::string(29, ' ') + "TOTAL COST  - " + expect_cost);
    EXPECT_EQ(paper()[n - 11], std::string(29, ' ') + "TOTAL VALUE - " + expect_value);
}

// Each product is taken whole before it is added: a product rounded to single precision
// first would make the value total 353762.88.
TEST_F(PrintOneFileTest, ProductsAreAddedBeforeRounding) {
    coin_file({coin("1901", "", "12", 137, 1293.29f, 0), coin("1902", "", "12", 44, 4013.23f, 0)});
    print_it();
    ASSERT_EQ(shape(), expected_shape({2}));
    EXPECT_EQ(paper()[7], std::string(29, ' ') + "TOTAL VALUE - 353762.84");
}

TEST_F(PrintOneFileTest, CancelGoesBackToTheSelection) {
    coin_file(numbered_coins(3));
    keys.line("1");
    keys.line("1");
    keys.keys("\t\t\r");  // CANCEL
    keys.line("?");       // the face value asked again
    EXPECT_TRUE(run(reports::print_one_file));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_TRUE(paper().empty());
    EXPECT_EQ(at(1, 25, 28), reports::print_one_file_title);
}

TEST_F(PrintOneFileTest, PrinterFailureEndsTheListingInTheErrorTrap) {
    coin_file(numbered_coins(20));
    paper_sink.fail_after = 10;
    paper_sink.fail_errno = ENOSPC;
    keys.line("1");
    keys.line("1");
    keys.keys("\t\r");
    keys.line("");
    EXPECT_EQ(run_trapped(reports::print_one_file), data::error_number_for_errno(ENOSPC));
    EXPECT_EQ(paper().size(), 10u);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

}  // namespace
}  // namespace quarvel::testing
