// The want list: which coins the needed-coins rule takes across the collection, the table
// grouped by file, and rows that are the export's.
#include "cli/needed.h"

#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/export.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class NeededTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(6, "SMALL CENT", "LINCOLN WHEAT", 1, "1909", "000001A1"),
                      description(2, "HALF CENT", "DRAPED BUST", 0.5f, "1800", "0000005A"),
                      description(1, "DOLLAR", "MORGAN", 100, "1878", "000100A1")});
        write_coins(
            "000001A1",
            {coin("1909-S", "VDB", "12", 1, 700, 500), coin("1910", "PLAIN", "  ", 2, 0.5f, 0.25f),
             coin(" 1911", "BLANKED", "01", 1, 0, 0), coin("1912", "", "04", 1, 3, 2),
             coin("1913", "", "30", 0, 4.5f, 0), coin("1914", "", "1 ", 1, 1, 1)});
        write_coins("0000005A",
                    {coin("1800", "", "40", 1, 16, 10), coin("1802", "", "00", 1, 1, 0)});
        write_coins("000100A1", {coin("1878", "8 TF", "63", 3, 1, 0)});
    }
    std::string needed(cli::NeededOptions o) {
        EXPECT_EQ(cli::run_needed(context(), o), 0) << err.str();
        return out.str();
    }
    // FILE#RECORD of each row of the CSV form.
    std::vector<std::string> found(cli::NeededOptions o) {
        o.format = cli::TableFormat::csv;
        return rows_found(needed(o));
    }
};

// The grade compares as two characters, as the needed-coins list compares it: a blank grade
// and 00 come first, "1 " comes after 05 and before 13; and a record held in no quantity is
// needed whatever its grade.
TEST_F(NeededTest, TakesWhatTheNeededCoinsListShows) {
    struct Case {
        std::string below;
        std::optional<std::string> face;
        bool with_blank;
        std::vector<std::string> hits;
    };
    const std::vector<Case> cases = {
        {"05", {}, false, {"000001A1#2", "000001A1#4", "000001A1#5", "0000005A#2"}},
        {"5", {}, false, {"000001A1#2", "000001A1#4", "000001A1#5", "0000005A#2"}},
        {"13",
         {},
         false,
         {"000001A1#1", "000001A1#2", "000001A1#4", "000001A1#5", "000001A1#6", "0000005A#2"}},
        {"41",
         {},
         false,
         {"000001A1#1", "000001A1#2", "000001A1#4", "000001A1#5", "000001A1#6", "0000005A#1",
          "0000005A#2"}},
        {"5", {}, true, {"000001A1#2", "000001A1#3", "000001A1#4", "000001A1#5", "0000005A#2"}},
        {"5", ".5", false, {"0000005A#2"}},
        {"5", "100", false, {}},
        {"71", "100", false, {"000100A1#1"}},
    };
    for (const Case& c : cases) {
        cli::NeededOptions o;
        o.below = c.below;
        o.face_value = c.face;
        o.with_blank = c.with_blank;
        EXPECT_EQ(found(o), c.hits) << c.below << " " << c.face.value_or("") << " " << c.with_blank;
    }
}

TEST_F(NeededTest, TableIsGroupedUnderOneLinePerFile) {
    cli::NeededOptions o;
    o.below = "5";
    EXPECT_EQ(needed(o),
              " REC DATE     VARIETY              GR    QTY       COST      VALUE\n"
              "SMALL CENT LINCOLN WHEAT (000001A1)\n"
              "   2 1910     PLAIN                        2       0.25       0.50\n"
              "   4 1912                          04      1       2.00       3.00\n"
              "   5 1913                          30      0       0.00       4.50\n"
              "HALF CENT DRAPED BUST (0000005A)\n"
              "   2 1802                          00      1       0.00       1.00\n"
              "4 records needed below grade 05 in 2 files\n");
    // Narrower: the cost goes first, then the value, then the record number; the file's
    // line is cut to fit, and the count goes on as many lines as it needs.
    write_master(
        {description(6, "SMALL CENT", "LINCOLN WHEAT CENTS OF 1909 TO 58", 1, "1909", "000001A1")});
    o.columns = 40;
    EXPECT_EQ(needed(o),
              "DATE     VARIETY              GR    QTY\n"
              "SMALL CENT LINCOLN WHEAT CENTS OF 1909\n"
              "1910     PLAIN                        2\n"
              "1912                          04      1\n"
              "1913                          30      0\n"
              "3 records needed below grade 05 in 1\n"
              "file\n");
    // Nothing needed is an answer, not a failure.
    o.face_value = "100";
    EXPECT_EQ(
        needed(o),
        "DATE     VARIETY              GR    QTY\n0 records needed below grade 05 in 0\nfiles\n");
}

// Every CSV and JSON row is the export's row of that record, header and keys included.
TEST_F(NeededTest, RowsAreTheExportsRows) {
    cli::ExportOptions e;
    e.with_blank = true;
    ASSERT_EQ(cli::run_export(context(), e), 0) << err.str();
    const std::string csv_export = out.str();
    e.format = cli::ExportFormat::json;
    ASSERT_EQ(cli::run_export(context(), e), 0) << err.str();
    const std::string json_export = out.str();

    for (cli::TableFormat format : {cli::TableFormat::csv, cli::TableFormat::json}) {
        cli::NeededOptions o;
        o.below = "13";
        o.with_blank = true;
        o.format = format;
        std::istringstream lines(needed(o));
        const std::string& whole = format == cli::TableFormat::csv ? csv_export : json_export;
        std::string line;
        int rows = 0;
        while (std::getline(lines, line)) {
            ++rows;
            EXPECT_NE(whole.find(line + "\n"), std::string::npos) << line;
        }
        EXPECT_EQ(rows, format == cli::TableFormat::csv ? 8 : 7);
    }
}

TEST_F(NeededTest, RefusesAGradeTheListWouldRefuse) {
    for (const char* below : {"", "72", "1A", "A", "123", "-1", " 5"}) {
        cli::NeededOptions o;
        o.below = below;
        EXPECT_EQ(cli::run_needed(context(), o), cli::status::usage) << below;
        EXPECT_NE(err.str().find("--below takes a grade from 01 to 71"), std::string::npos)
            << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

}  // namespace
}  // namespace quarvel::testing
