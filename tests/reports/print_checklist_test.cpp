// The grade checklist: rows of coin types, grade cells, the grade limit and its errors,
// and pages of 66 printer lines.
#include "reports/print_checklist.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/texts.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

using Records = std::vector<data::CoinRecord>;

// Names parameterised cases after their `name` field.
struct CaseName {
    // Being a template, it takes the parameter info of any suite whose struct has a `name`; the
    // names become part of the test names, so they may hold no blanks or punctuation.
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

// The tests queue keys, run the report to its end or to an unanswered prompt, and then read the
// paper or the screen. There is no choice of destination as in the needed coins tests, because
// this report offers the printer alone.
class ChecklistTest : public SessionTest {
  protected:
    // The description's count must equal the number of records, since the heading prints it. The
    // name in the description leads the report to the coin file, so both literals have to change
    // together.
    void use_file(const Records& records) {
        write_master({description(static_cast<int>(records.size()), "SMALL CENT", "INDIAN HEAD", 1,
                                  "1859", "000001A1")});
        write_coins("000001A1", records);
        open_master();
    }
    // Selects the only file of face value 1 and answers the grade question.
    void choose(std::string_view grade) {
        keys.line("1");
        keys.line("1");
        keys.line(grade);
    }
    // Prints the checklist of `records` with the grade limit `grade`.
    void print(const Records& records, std::string_view grade) {
        // Writes the files anew on each call, so one test may print several times, but the paper
        // keeps growing until the test clears it. The ASSERT leaves just this helper; a calling
        // test goes on after a failure.
        use_file(records);
        choose(grade);
        keys.keys("\r");  // PRINTER has the focus
        ASSERT_TRUE(run(reports::print_checklist));
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
    }
    // The rows of a one-page checklist: the lines between the heading and the empty line
    // before the footer.
    std::vector<std::string> rows() const {
        const auto& p = paper();
        std::vector<std::string> out;
        // Four heading lines come first, so rows begin at index 4. On a checklist without rows the
        // empty line stands there and the result is empty.
        for (std::size_t i = 4; i < p.size() && !p[i].empty(); ++i) out.push_back(p[i]);
        return out;
    }
};

// A printed row as the layout puts it: variety at 8, date at 29, cells at 39.
std::string row_line(std::string_view variety, std::string_view date, std::string_view cells,
                     std::string_view total) {
    // `cells` holds eight groups of a colon and three characters, 32 in all, without the closing
    // colon, which is added here. `total` brings its own blanks, as in " 1 ": with the two after
    // the colon, a total stands three blanks from it.
    std::string line(7, ' ');
    line += data::FixedText<20>(variety).view();
    line += ' ';
    line += data::FixedText<8>(date).view();
    line += "  ";
    line += cells;
    line += ":  ";
    line += total;
    return line;
}

TEST_F(ChecklistTest, HeadingRowAndFooterLayout) {
    // All three records share date and variety and so make one row. Both grade 12 records mark the
    // same cell, and the total adds quantities, not records: 1 + 2 + 1 = 4.
    print({coin("1909", "INDIAN HEAD", "04", 1, 1, 1), coin("1909", "INDIAN HEAD", "12", 2, 1, 1),
           coin("1909", "INDIAN HEAD", "12", 1, 1, 1)},
          "71");
    const auto& p = paper();
    ASSERT_EQ(p.size(), 66u);
    EXPECT_EQ(p[0], "       SMALL CENT           INDIAN HEAD                   - 3 RECORDS");
    EXPECT_EQ(p[1], "");
    EXPECT_EQ(p[2], "                                      : 03: 04: 08: 12: 20: 40: 50: 60:");
    EXPECT_EQ(p[3],
              "         VARIETY            DATE      : AG: G : VG: F : VF: EF: AU: MS: TOTAL");
    EXPECT_EQ(p[4], "       INDIAN HEAD          1909      :___:__X:___:__X:___:___:___:___:   4 ");
    EXPECT_EQ(p[5], "");
    EXPECT_EQ(p[6], "         12-22-2026          LIST ALL COINS BELOW GRADE 71 ");
    // Four heading lines, one row, the empty line and the footer make 7 lines; 59 empty ones
    // complete the page.
    for (std::size_t i = 7; i < p.size(); ++i) EXPECT_EQ(p[i], "") << i;
    // The screen stays empty while the checklist prints.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

// `rows` is compared whole and in order; an empty list means that the type counts as held and no
// row may be printed.
struct RowCase {
    const char* name;
    Records records;
    const char* grade;
    std::vector<std::string> rows;
};
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class ChecklistRows : public ChecklistTest, public ::testing::WithParamInterface<RowCase> {};

// A row stands for a run of neighbouring records with the same date and variety. The file is not
// sorted first, so equal types that are apart in it give separate rows.
TEST_P(ChecklistRows, JoinsRunsAndAppliesTheLimit) {
    print(GetParam().records, GetParam().grade);
    EXPECT_EQ(rows(), GetParam().rows);
}

// The eight empty cells in the form row_line() expects, without the closing colon.
constexpr std::string_view none = ":___:___:___:___:___:___:___:___";

// Cells and totals count held records alone: in the run of grade 20 with quantity 3 and a blank
// grade with quantity 5, the total is 3. Grades 12 and 15 fall in one column, so 2 and -2 cancel
// there and leave it unmarked. A column reaches up to the grade before the next heading, so 19
// still belongs to 12 and 49 to 40, while 02 goes into the first column, below its heading of 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecklistRows,
    ::testing::Values(
        RowCase{
            "RunSplitByAnotherRecord",
            {coin("1909", "INDIAN HEAD", "04", 1, 1, 1), coin("1910", "INDIAN HEAD", "04", 1, 1, 1),
             coin("1909", "INDIAN HEAD", "08", 1, 1, 1)},
            "71",
            {row_line("INDIAN HEAD", "1909", ":___:__X:___:___:___:___:___:___", " 1 "),
             row_line("INDIAN HEAD", "1910", ":___:__X:___:___:___:___:___:___", " 1 "),
             row_line("INDIAN HEAD", "1909", ":___:___:__X:___:___:___:___:___", " 1 ")}},
        // Same date, other variety: a new row; the whole padded field is compared.
        RowCase{"VarietyChangeSplits",
                {coin("1909", "INDIAN HEAD", "60", 1, 1, 1),
                 coin("1909", "INDIAN HEAD S", "59", 1, 1, 1)},
                "71",
                {row_line("INDIAN HEAD", "1909", ":___:___:___:___:___:___:___:__X", " 1 "),
                 row_line("INDIAN HEAD S", "1909", ":___:___:___:___:___:___:__X:___", " 1 ")}},
        // The run's last record is not held: the type is still missing, and the columns
        // keep showing what is held.
        RowCase{"RunEndingInGrade00IsMissing",
                {coin("1909", "INDIAN HEAD", "12", 1, 1, 1),
                 coin("1909", "INDIAN HEAD", "00", 1, 1, 1)},
                "01",
                {row_line("INDIAN HEAD", "1909", ":___:___:___:__X:___:___:___:___", " 1 ")}},
        RowCase{"RunEndingInBlankGradeIsMissing",
                {coin("1909", "INDIAN HEAD", "20", 3, 1, 1),
                 coin("1909", "INDIAN HEAD", "  ", 5, 1, 1)},
                "01",
                {row_line("INDIAN HEAD", "1909", ":___:___:___:___:__X:___:___:___", " 3 ")}},
        RowCase{"Grade02WithLimit01IsHeld", {coin("1909", "INDIAN HEAD", "02", 1, 1, 1)}, "01", {}},
        RowCase{"Grade02WithLimit03IsListed",
                {coin("1909", "INDIAN HEAD", "02", 1, 1, 1)},
                "03",
                {row_line("INDIAN HEAD", "1909", ":__X:___:___:___:___:___:___:___", " 1 ")}},
        // The grade reaching the limit is left out: "below" is strict.
        RowCase{"GradeEqualToLimitIsLeftOut",
                {coin("1909", "INDIAN HEAD", "12", 1, 1, 1),
                 coin("1910", "INDIAN HEAD", "11", 1, 1, 1)},
                "12",
                {row_line("INDIAN HEAD", "1910", ":___:___:__X:___:___:___:___:___", " 1 ")}},
        RowCase{"QuantitiesAddingToZeroShowNoMark",
                {coin("1909", "INDIAN HEAD", "12", 2, 1, 1),
                 coin("1909", "INDIAN HEAD", "15", -2, 1, 1),
                 coin("1909", "INDIAN HEAD", "03", 0, 1, 1)},
                "71",
                {row_line("INDIAN HEAD", "1909", std::string(none), " 0 ")}},
        // Band edges of the eight columns.
        RowCase{"BandEdges",
                {coin("1", "X", "03", 1, 1, 1), coin("2", "X", "07", 1, 1, 1),
                 coin("3", "X", "11", 1, 1, 1), coin("4", "X", "19", 1, 1, 1),
                 coin("5", "X", "39", 1, 1, 1), coin("6", "X", "49", 1, 1, 1),
                 coin("7", "X", "50", 1, 1, 1), coin("8", "X", "70", 1, 1, 1)},
                "71",
                {row_line("X", "1", ":__X:___:___:___:___:___:___:___", " 1 "),
                 row_line("X", "2", ":___:__X:___:___:___:___:___:___", " 1 "),
                 row_line("X", "3", ":___:___:__X:___:___:___:___:___", " 1 "),
                 row_line("X", "4", ":___:___:___:__X:___:___:___:___", " 1 "),
                 row_line("X", "5", ":___:___:___:___:__X:___:___:___", " 1 "),
                 row_line("X", "6", ":___:___:___:___:___:__X:___:___", " 1 "),
                 row_line("X", "7", ":___:___:___:___:___:___:__X:___", " 1 "),
                 row_line("X", "8", ":___:___:___:___:___:___:___:__X", " 1 ")}}),
    CaseName{});

TEST_F(ChecklistTest, NoRowsPrintsHeadingAndFooterOnly) {
    // The numbered coins are not below 01, so nothing is missing. Such a page is not filled to 66
    // lines: four heading lines, an empty line and the footer are all.
    print(numbered_coins(3), "01");
    const auto& p = paper();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[4], "");
    // The limit is printed as a number, so the entry 01 shows as 1.
    EXPECT_EQ(p[5], "         12-22-2026          LIST ALL COINS BELOW GRADE 1 ");
}

TEST_F(ChecklistTest, AcceptedEntriesReadAsNumbers) {
    // An entry needs two characters but not two digits: a point is accepted. std::pair turns the
    // literals into plain pointers, which gives all four elements the one type a braced list
    // needs.
    for (auto [entry, shown] : {std::pair{".5", " .5 "}, std::pair{"00", " 0 "},
                                std::pair{"0.", " 0 "}, std::pair{"71", " 71 "}}) {
        // Each print() appends to the same paper, so without this a footer from an earlier entry
        // could satisfy the search.
        paper_sink.lines.clear();
        print(numbered_coins(1), entry);
        const std::string footer =
            std::string("         12-22-2026          LIST ALL COINS BELOW GRADE") + shown;
        // The footer is searched for rather than read at a fixed index because its place depends
        // on the limit: 71 lists the coin and moves the footer down one line, while 0 lists
        // nothing.
        EXPECT_NE(std::find(paper().begin(), paper().end(), footer), paper().end()) << entry;
    }
}

struct EntryError {
    const char* entry;
    std::string_view message;
};
// Quoted so that the exact entry, with any blanks, can be read in a failure message.
void PrintTo(const EntryError& c, std::ostream* os) {
    *os << '"' << c.entry << '"';
}

class ChecklistEntryErrors : public ChecklistTest,
                             public ::testing::WithParamInterface<EntryError> {};

// After the message box the report asks for the selection again and takes the empty line as the
// way back to the menu. Nothing may have reached the printer by then.
TEST_P(ChecklistEntryErrors, ReportAndStartAgainAtTheSelection) {
    use_file(numbered_coins(2));
    choose(GetParam().entry);
    keys.keys("\r");  // the message box
    keys.line("");    // the selection again: back to the menu
    EXPECT_TRUE(run(reports::print_checklist));
    EXPECT_EQ(s.last_message, GetParam().message);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(paper().empty());
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

// "-1" has the right length but a sign is not accepted, unlike the point in ".5". 72 is the first
// number refused, as 71 is needed to list all coins.
INSTANTIATE_TEST_SUITE_P(Cases, ChecklistEntryErrors,
                         ::testing::Values(EntryError{"5", shell::text::two_characters},
                                           EntryError{"123", shell::text::two_characters},
                                           EntryError{"5A", shell::text::non_numeric},
                                           EntryError{"-1", shell::text::non_numeric},
                                           EntryError{"72", "VALUE HIGHER THAN 71"},
                                           EntryError{"99", "VALUE HIGHER THAN 71"}));

TEST_F(ChecklistTest, MenuAtGradeQuestionAndCancelLeave) {
    use_file(numbered_coins(2));
    choose("?");
    EXPECT_TRUE(run(reports::print_checklist));
    choose("71");
    // Nothing is queued after Escape, so CANCEL must lead to the menu. Going back to the
    // selection, as the needed coins report does, would exhaust the script and throw.
    keys.keys("\x1b");  // Escape picks CANCEL
    EXPECT_TRUE(run(reports::print_checklist));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(paper().empty());
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

TEST_F(ChecklistTest, GradeScreenAndPrinterOnlyBox) {
    use_file(numbered_coins(2));
    keys.line("1");
    keys.line("1");
    // Stop at the grade question, then at the destination box, to see them.
    EXPECT_THROW(run(reports::print_checklist), console::ScriptExhausted);
    EXPECT_EQ(at(12, 20, 33), "LIST COINS BELOW GRADE   (01-70) ");
    EXPECT_EQ(at(20, 20, 35), "ENTER 01 TO LIST MISSING COINS ONLY");
    EXPECT_EQ(at(21, 20, 26), "ENTER 71 TO LIST ALL COINS");
    EXPECT_EQ(at(22, 20, 45), "COINS OF THE GRADE ENTERED WILL NOT BE LISTED");
    EXPECT_EQ(fg(20, 20), 15);
    EXPECT_EQ(fg(12, 20), 15);
    choose("71");
    EXPECT_THROW(run(reports::print_checklist), console::ScriptExhausted);
    // The rows are joined and searched, so the test fixes which buttons the box has but not where
    // they stand in it.
    std::string box;
    for (int r = 12; r <= 17; ++r) box += row(r);
    EXPECT_NE(box.find("PRINTER"), std::string::npos);
    EXPECT_NE(box.find("CANCEL"), std::string::npos);
    EXPECT_EQ(box.find("SCREEN"), std::string::npos);
}

// Page geometry: the lines of each page and where the footers fall.
struct PageCase {
    const char* name;
    int records;
    // Must be smaller than `records`, because each joined record copies from the one before it; 0
    // leaves every record a type of its own.
    int joined_tail;  // the last records joined into one run with the one before them
    std::size_t lines;
    bool breaks;
};
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class ChecklistPages : public ChecklistTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ChecklistPages, FillsPagesOf66Lines) {
    const PageCase& c = GetParam();
    Records records = numbered_coins(c.records);
    // Going upwards carries one type through the whole tail. With 56 records and a tail of 6,
    // indexes 50 to 55 all take the type of index 49, which leaves 50 rows.
    for (int i = c.records - c.joined_tail; i < c.records; ++i) {
        records[static_cast<std::size_t>(i)].date = records[static_cast<std::size_t>(i - 1)].date;
        records[static_cast<std::size_t>(i)].variety =
            records[static_cast<std::size_t>(i - 1)].variety;
    }
    print(records, "71");
    const auto& p = paper();
    ASSERT_EQ(p.size(), c.lines);
    const std::string footer = "         12-22-2026          LIST ALL COINS BELOW GRADE 71 ";
    if (c.breaks) {
        // Four heading lines put the 50th row at index 53. The empty line, the footer and ten
        // filling lines then bring the page to 66.
        EXPECT_EQ(p[53].substr(7, 7), "VARIETY") << "50th row";
        EXPECT_EQ(p[54], "");
        EXPECT_EQ(p[55], footer);
        for (std::size_t i = 56; i < 66; ++i) EXPECT_EQ(p[i], "") << i;
        EXPECT_EQ(p[66], p[0]);
        EXPECT_EQ(p[69], p[3]);
    } else {
        // A joined record adds no row, so 56 records with a tail of 6 have their footer at index
        // 55, just as 50 separate ones do.
        const std::size_t row_count = static_cast<std::size_t>(c.records - c.joined_tail);
        EXPECT_EQ(p[4 + row_count], "");
        EXPECT_EQ(p[5 + row_count], footer);
    }
    // A page that is one line short or long would shift every later heading off its multiple of
    // 66.
    for (std::size_t i = 0; i < p.size(); i += 66) EXPECT_EQ(p[i], p[0]) << "page at " << i;
}

// A single page takes up to 55 rows, but a longer checklist breaks after the 50th: 56 separate
// records print as 50 and 6, and 100 as 50 and 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecklistPages,
    ::testing::Values(PageCase{"FiftyRows", 50, 0, 66, false},
                      PageCase{"FiftyFiveRowsOnePage", 55, 0, 66, false},
                      PageCase{"FiftySixRecordsBreak", 56, 0, 132, true},
                      // 56 records, but the 50th row ends at the last record: no break.
                      PageCase{"FiftiethRowIsTheLastRun", 56, 6, 66, false},
                      PageCase{"HundredRecords", 100, 0, 132, true}),
    CaseName{});

}  // namespace
}  // namespace quarvel::testing
