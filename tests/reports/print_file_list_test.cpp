// Print file list: the list line, the screen pauses and totals on row 20, and the printed
// pages without totals.
#include "reports/print_file_list.h"

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

using Descriptions = std::vector<data::FileDescription>;

// Names the parameterised cases from their `name` field; GoogleTest accepts letters, digits and
// underscores there and wants no name twice in a suite.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

// The record count of each description is its own position, so the first column of a list line
// tells which description it is, and the expected total is 1 + 2 + ... + n.
Descriptions numbered_descriptions(int n) {
    Descriptions out;
    for (int i = 1; i <= n; ++i) {
        out.push_back(description(i, "CENT " + std::to_string(i), "SERIES " + std::to_string(i), 1,
                                  std::to_string(1800 + i), "F" + std::to_string(i)));
    }
    return out;
}

class FileListTest : public SessionTest {
  protected:
    // No coin files are written: the counts and totals in these tests come from the descriptions
    // alone.
    void use_master(const Descriptions& descriptions) {
        write_master(descriptions);
        open_master();
    }
    // Lists on the screen, answering `pauses` MORE ON FILE pauses and the closing one.
    void on_screen(int pauses) {
        keys.keys("\r");
        // Runs once more than `pauses`; the extra line answers END OF FILE.
        for (int i = 0; i <= pauses; ++i) keys.line("");
        ASSERT_TRUE(run(reports::print_file_list));
        EXPECT_EQ(keys.pending(), 0u);
    }
    void on_printer() {
        // Tab moves from SCREEN to PRINTER. Printing ends without a prompt, so no line follows.
        keys.keys("\t\r");
        ASSERT_TRUE(run(reports::print_file_list));
        EXPECT_EQ(keys.pending(), 0u);
    }
};

TEST_F(FileListTest, ListLinesCountsAndFaceValues) {
    // The counts run from one digit to four, the full width of their column, and 0.5 must print
    // without a leading zero. The blank description shows that the master's count, not the
    // content, decides how many lines are listed.
    use_master({description(0, "HALF CENT", "LIBERTY CAP", 0.5f, "1793", "000005A1"),
                description(25, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                description(1000, "DOLLAR", "MORGAN", 100, "1878", "000100A1"),
                data::FileDescription::blank()});
    on_screen(0);
    EXPECT_EQ(at(1, 1, 78),
              "RECS DENOMINATION       VARIETY                        VALUE     YEAR FILENAME");
    EXPECT_EQ(fg(1, 1), 14);
    EXPECT_EQ(row(2),
              "0   HALF CENT           LIBERTY CAP                     .5       1793 000005A1  ");
    EXPECT_EQ(row(3).substr(0, 4), "25  ");
    EXPECT_EQ(at(3, 55, 5), "  1  ");
    EXPECT_EQ(row(4).substr(0, 4), "1000");
    EXPECT_EQ(at(4, 55, 6), "  100 ");
    // A blank FileDescription within the count is listed like any other.
    EXPECT_EQ(row(5), "0" + std::string(55, ' ') + "0" + std::string(23, ' '));
    EXPECT_EQ(fg(2, 1), 11);
}

// Dropping the sign position must not turn a damaged negative count into a positive one.
TEST_F(FileListTest, NegativeCountKeepsItsSign) {
    use_master({description(-5, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    on_screen(0);
    EXPECT_EQ(row(2).substr(0, 4), "-5  ");
    // The total keeps a sign position at column 59, which a positive total leaves blank; here the
    // minus stands in it.
    EXPECT_EQ(at(20, 59, 3), "-5 ");
}

TEST_F(FileListTest, TotalsLineAndClosingPrompt) {
    use_master({description(0, "HALF CENT", "LIBERTY CAP", 0.5f, "1793", "000005A1"),
                description(25, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                description(1000, "DOLLAR", "MORGAN", 100, "1878", "000100A1")});
    on_screen(0);
    // The total is 0 + 25 + 1000. The 14 blanks in front belong to the written text, which matters
    // when a list line already stands on row 20.
    EXPECT_EQ(row(20).substr(0, 64), std::string(14, ' ') + "COIN FILES - 3 " +
                                         std::string(15, ' ') + "COIN RECORDS - 1025 ");
    EXPECT_EQ(fg(20, 1), 14);
    EXPECT_EQ(fg(20, 15), 14);
    EXPECT_EQ(fg(20, 28), 11);
    EXPECT_EQ(fg(20, 45), 14);
    EXPECT_EQ(fg(20, 60), 11);
    EXPECT_EQ(at(22, 25, 25), "END OF FILE - PRESS ENTER");
    EXPECT_EQ(fg(22, 25), 15);
}

TEST_F(FileListTest, PausesAfter20WhenMoreFollow) {
    // One heading row and 20 lines fill rows 1 to 21; the twenty-first description is what makes
    // the report pause.
    use_master(numbered_descriptions(21));
    keys.keys("\r");
    EXPECT_THROW(run(reports::print_file_list), console::ScriptExhausted);
    // Stopped at the pause, before any line was read.
    EXPECT_EQ(row(21).substr(0, 3), "20 ");
    EXPECT_EQ(row(22), std::string(80, ' '));
    EXPECT_EQ(at(23, 20, 26), "MORE ON FILE - PRESS ENTER");
    EXPECT_EQ(fg(23, 20), 14);

    // The stopped run left its first page on the screen. Without clearing, the check for an empty
    // row 3 could not tell old text from new.
    con.clear();
    open_master();
    on_screen(1);
    EXPECT_EQ(at(1, 1, 4), "RECS");
    EXPECT_EQ(row(2).substr(0, 3), "21 ");
    EXPECT_EQ(row(3), std::string(80, ' '));
    // The totals cover both pages, not just the one line on the last.
    EXPECT_EQ(at(20, 27, 4), " 21 ");
    EXPECT_EQ(at(20, 59, 5), " 231 ");  // 1 + 2 + ... + 21
}

TEST_F(FileListTest, QuestionMarkAtPauseLeaves) {
    use_master(numbered_descriptions(25));
    keys.keys("\r");
    // No line is queued for END OF FILE, so the report must stop here, leaving the pause text on
    // the screen.
    keys.line("?");
    EXPECT_TRUE(run(reports::print_file_list));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(at(23, 20, 26), "MORE ON FILE - PRESS ENTER");
}

struct OverwriteCase {
    const char* name;
    int descriptions;
    // List lines start on row 2, so description 19 is the one that lands on row 20.
    bool row_20_held_a_line;
};
void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class FileListTotals : public FileListTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(FileListTotals, WrittenOverRow20) {
    const OverwriteCase& c = GetParam();
    use_master(numbered_descriptions(c.descriptions));
    on_screen(0);
    EXPECT_EQ(at(20, 1, 26), std::string(14, ' ') + "COIN FILES -");
    // Only the list line's tail past the totals is left of it.
    EXPECT_EQ(at(20, 66, 4), c.row_20_held_a_line ? "1819" : "    ");
    // Description 20 stands one row below the totals and must not be touched by them.
    if (c.descriptions == 20) {
        EXPECT_EQ(row(21).substr(0, 3), "20 ");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileListTotals,
                         ::testing::Values(OverwriteCase{"Eighteen", 18, false},
                                           OverwriteCase{"Nineteen", 19, true},
                                           OverwriteCase{"Twenty", 20, true}),
                         CaseName{});

TEST_F(FileListTest, MasterCountZero) {
    use_master({description(5, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    // Set after the master is opened, because opening it loads a count of its own. The description
    // is still in the file, so an empty list proves that the report goes by this count.
    s.master_count = 0;  // as a removal of the only description leaves it
    on_screen(0);
    // With nothing to list the column heading is not drawn, so the report's title remains on row
    // 1.
    EXPECT_EQ(at(1, 25, 30), "       PRINT FILE LIST        ");
    EXPECT_EQ(fg(1, 25), 0);
    EXPECT_EQ(bg(1, 25), 7);
    EXPECT_EQ(at(20, 15, 47), "COIN FILES - 0 " + std::string(15, ' ') + "COIN RECORDS - 0 ");
    EXPECT_EQ(at(22, 25, 25), "END OF FILE - PRESS ENTER");
    for (int r = 2; r <= 19; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;

    // The printer gets nothing at all, not even a heading, while the screen still shows totals of
    // 0.
    on_printer();
    EXPECT_TRUE(paper().empty());
}

TEST_F(FileListTest, PrintedLineMatchesScreenLine) {
    use_master({description(0, "HALF CENT", "LIBERTY CAP", 0.5f, "1793", "000005A1")});
    on_printer();
    ASSERT_EQ(paper().size(), 3u);  // heading, empty line, one line; no totals, no filling
    EXPECT_EQ(paper()[0],
              "RECS DENOMINATION       VARIETY                        VALUE     YEAR FILENAME");
    EXPECT_EQ(paper()[1], "");
    // The paper line ends after the file name, at 78 characters; the screen row goes on with two
    // blanks to column 80.
    EXPECT_EQ(paper()[2],
              "0   HALF CENT           LIBERTY CAP                     .5       1793 000005A1");
    EXPECT_EQ(row(1).substr(0, 78), paper()[2]);  // the progress display
}

// `lines` is the total on paper. Unlike the other two reports, the last page is not filled, so it
// need not be a multiple of 66.
struct PageCase {
    const char* name;
    int descriptions;
    std::size_t lines;
    bool breaks;
};
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class FileListPages : public FileListTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FileListPages, BreaksAfter50OnlyBeyond60) {
    const PageCase& c = GetParam();
    use_master(numbered_descriptions(c.descriptions));
    on_printer();
    const auto& p = paper();
    ASSERT_EQ(p.size(), c.lines);
    // Two heading lines put description 50 at index 51. On a break, 14 empty lines follow, and
    // description 51 comes after the repeated heading at index 68.
    EXPECT_EQ(p[51].substr(0, 3), "50 ");
    if (c.breaks) {
        for (std::size_t i = 52; i < 66; ++i) EXPECT_EQ(p[i], "") << i;
        EXPECT_EQ(p[66], p[0]);
        EXPECT_EQ(p[67], "");
        EXPECT_EQ(p[68].substr(0, 3), "51 ");
    } else {
        EXPECT_EQ(p[52].substr(0, 3), "51 ");
    }
    // The blank after the number keeps a longer number that starts with the same digits from
    // matching.
    EXPECT_EQ(p.back().substr(0, std::to_string(c.descriptions).size() + 1),
              std::to_string(c.descriptions) + " ");
}

// Sixty descriptions still fit on one page, 2 + 60 lines. With 61 the first page takes 50 and 66
// lines, and the second adds 2 + 11, giving 79; with 100 it adds 2 + 50, giving 118.
INSTANTIATE_TEST_SUITE_P(Cases, FileListPages,
                         ::testing::Values(PageCase{"SixtyOnePage", 60, 62, false},
                                           PageCase{"SixtyOneBreaks", 61, 79, true},
                                           PageCase{"HundredBreaksOnce", 100, 118, true}),
                         CaseName{});

TEST_F(FileListTest, CancelLeaves) {
    use_master(numbered_descriptions(2));
    // This report has no selection to go back to, so Escape at the box ends it with no further
    // key.
    keys.keys("\x1b");
    EXPECT_TRUE(run(reports::print_file_list));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(paper().empty());
}

}  // namespace
}  // namespace quarvel::testing
