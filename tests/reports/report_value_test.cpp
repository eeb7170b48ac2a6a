// Report Value: the W/S/D menu, the three scopes on screen and paper, their pauses and page
// geometry, the denomination entry's list-input rules and the money sums.
#include "reports/report_value.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "data/failure.h"
#include "support/harness.h"
#include "support/large_collection.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

using data::CoinRecord;

const std::string to_screen = "\r";     // the destination box: SCREEN has the focus
const std::string to_printer = "\t\r";  // Tab to PRINTER
const std::string cancel = "\x1b";      // Escape picks CANCEL

// Sizes the text to exactly width characters. Shorter text is filled with blanks and longer text
// is cut, so pad("", 29) is simply 29 blanks.
std::string pad(std::string_view text, std::size_t width) {
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

// What the printer line of a file should read.
std::string paper_line(std::string_view denomination, std::string_view variety,
                       std::string_view cost9, std::string_view value9) {
    // The line is 78 characters: 4 blanks, 20 for the denomination, 3 for the colon, 30 for the
    // variety, 3 for the second colon and 9 for each amount. The amounts are not padded here, so
    // callers must pass them already 9 wide.
    return "    " + pad(denomination, 20) + " : " + pad(variety, 30) + " : " + std::string(cost9) +
           std::string(value9);
}

// A whole amount in 9 positions with two decimals.
std::string money(double amount) {
    // The 9 in the format is a minimum width, so 20 gives "    20.00", while an amount that needs
    // more than 9 positions would widen the line rather than be cut.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%9.2f", amount);
    return buf;
}

// Cost 2.00, value 10.00.
std::vector<CoinRecord> worth_ten() {
    // The arguments after the grade are quantity, value, cost, in that order: 2 x 5.00 is the
    // value of 10.00 and 2 x 1.00 the cost of 2.00.
    return {coin("1909", "PLAIN", "12", 2, 5.0f, 1.0f)};
}

// Tests queue files with add() and add_blank(), call start() once the list is complete, script the
// keys and then run the report. The order matters, because the master file is written from the
// queued list as it stands when start() is called.
class ReportValueTest : public SessionTest {
  protected:
    // Adds a FileDescription and, unless the name is blank, its coin file.
    void add(std::string_view denomination, float face, const std::vector<CoinRecord>& records,
             std::string name = "") {
        // The name comes from the number of descriptions queued so far: F1000000 for the first,
        // F1000001 for the second. That keeps names distinct within one list. After
        // descriptions.clear() the numbering starts again, so a later case of a looped test reuses
        // the same names.
        if (name.empty()) name = "F" + std::to_string(1000000 + descriptions.size());
        descriptions.push_back(description(static_cast<int>(records.size()), denomination,
                                           "VARIETY", face, "1900", name));
        // A name that starts with a blank or a control code gets a description but no coin file.
        // The cast keeps a byte above 127 from comparing as negative where char is signed.
        if (static_cast<unsigned char>(name[0]) > ' ') write_coins(name, records);
    }
    void add_blank() { descriptions.push_back(data::FileDescription::blank()); }
    // Writes the master file and opens it as start-up does.
    void start() {
        // Call this after the last add(). A test that calls it again for another case closes
        // everything first with s.close_all().
        write_master(descriptions);
        open_master();
    }
    bool report() { return run(reports::report_value); }
    // Runs until the script runs out, leaving the screen it stopped on.
    void report_until_waiting() {
        // The exception thrown when the script has no more keys is what stops the report at its
        // wait. The screen is left as it was then, and the next run starts the report from its
        // menu again.
        EXPECT_THROW(run(reports::report_value), console::ScriptExhausted);
    }
    // Rows of the screen whose text starts with a denomination at column 5.
    int rows_listing(std::string_view denomination) const {
        // Compares just as many characters as the denomination has, so a longer name with the same
        // beginning would be counted too. Tests that rely on the count use names that do not begin
        // alike.
        int n = 0;
        for (int r = 1; r <= 25; ++r) n += at(r, 5, denomination.size()) == denomination;
        return n;
    }

    // The master file's contents in order. The position decides the order of the listing and the
    // item number a single set is chosen by.
    std::vector<data::FileDescription> descriptions;
};

// ---- the report-value menu

TEST_F(ReportValueTest, MenuScreen) {
    start();
    keys.keys("\r");
    EXPECT_TRUE(report());
    EXPECT_EQ(at(1, 25, 30), "   REPORT COLLECTION VALUE    ");
    EXPECT_EQ(fg(1, 26), 0);
    EXPECT_EQ(bg(1, 26), 15);
    EXPECT_EQ(at(10, 25, 19), "REPORT VALUE OF - _");
    EXPECT_EQ(fg(10, 25), 14);
    EXPECT_EQ(at(12, 24, 18), " Whole Collection ");
    EXPECT_EQ(at(14, 24, 18), " Single Set       ");
    EXPECT_EQ(at(16, 24, 18), " Denomination     ");
    // The text starts at column 24 with a blank, so column 25 holds the W, S or D to press, in
    // bright white, and column 26 the rest of the word in black on the same background.
    for (int r : {12, 14, 16}) {
        EXPECT_EQ(fg(r, 25), 15) << r;
        EXPECT_EQ(bg(r, 25), 3) << r;
        EXPECT_EQ(fg(r, 26), 0) << r;
        EXPECT_EQ(bg(r, 26), 3) << r;
    }
    EXPECT_EQ(at(22, 25, 31), " press ENTER to return to menu ");
    EXPECT_EQ(fg(22, 25), 15);
    EXPECT_EQ(bg(22, 25), 1);
}

TEST_F(ReportValueTest, EnterAndQuestionMarkLeaveTheMenu) {
    start();
    // Both keys must end the report with a single keystroke. A key left pending would mean that it
    // had stopped reading early.
    for (std::string key : {"\r", "?"}) {
        keys.keys(key);
        EXPECT_TRUE(report()) << key;
        EXPECT_EQ(keys.pending(), 0u);
    }
}

TEST_F(ReportValueTest, OtherKeyShowsItselfAndAsksAgain) {
    start();
    keys.keys("x");
    report_until_waiting();  // waiting in the message box
    // The prompt starts at column 25 and its underscore is the 19th character, so the key is
    // echoed at column 25 + 18 = 43, and in upper case although a small x was typed.
    EXPECT_EQ(at(10, 43, 1), "X");
    EXPECT_EQ(s.last_message, "MUST BE W, S or D");
    EXPECT_EQ(keys.beeps(), 1);

    keys.keys("x");
    keys.keys("\r");  // OK
    keys.keys("\r");  // the menu again, then back to the main menu
    EXPECT_TRUE(report());
    EXPECT_EQ(keys.pending(), 0u);
    // The underscore is back where the X stood, which shows that the menu was drawn afresh after
    // the message box.
    EXPECT_EQ(at(10, 25, 19), "REPORT VALUE OF - _");
}

TEST_F(ReportValueTest, LowerCaseKeysChooseAndCancelReturnsToTheMenu) {
    add("CENT", 1, worth_ten());
    start();
    // CANCEL in the destination box leads back to the report-value menu and not out of the report,
    // so the d that follows is read as a menu choice. The final Enter is what leaves.
    keys.keys("w" + cancel);
    keys.keys("d");
    keys.line("1");
    keys.keys(cancel);
    keys.keys("\r");
    EXPECT_TRUE(report());
    EXPECT_TRUE(paper().empty());
    EXPECT_EQ(at(1, 25, 30), "   REPORT COLLECTION VALUE    ");
    EXPECT_EQ(keys.pending(), 0u);
}

// ---- file totals

TEST_F(ReportValueTest, FilesWithoutValueGetNoLineButTheirCostCounts) {
    // Four files with the same face value, so both scopes read all of them. Only the first has a
    // total value above zero and earns a line; the others have a total of zero or less, yet still
    // enter both sums.
    add("WORTH TEN", 1, worth_ten());
    add("ALL QUANTITY 0", 1,
        {coin("1909", "A", "12", 0, 7.0f, 3.0f), coin("1910", "A", "12", 0, 9.0f, 4.0f)});
    add("ALL VALUE 0", 1,
        {coin("1909", "A", "12", 3, 0.0f, 1.5f), coin("1910", "A", "12", 1, 0.0f, 0.25f)});
    add("NEGATIVE VALUE", 1, {coin("1909", "A", "12", 1, -4.0f, 0.0f)});
    start();

    struct Case {
        const char* name;
        std::string keys;
        std::string entry;  // the denomination, when asked
    };
    for (const Case& c : {Case{"whole collection", "w", ""}, Case{"denomination", "d", "1"}}) {
        SCOPED_TRACE(c.name);
        // The paper sink keeps its lines from run to run, so it is emptied for each case.
        // Otherwise the fixed indexes below would read the first case's listing.
        paper_sink.lines.clear();
        keys.keys(c.keys);
        if (!c.entry.empty()) keys.line(c.entry);
        keys.keys(to_printer);
        EXPECT_TRUE(report());
        ASSERT_GE(paper().size(), 5u);
        EXPECT_EQ(paper()[2], paper_line("WORTH TEN", "VARIETY", "     2.00", "    10.00"));
        EXPECT_EQ(paper()[3], "");  // the only line
        bool cost_found = false, value_found = false;
        // The totals are searched for rather than indexed, because the two scopes close
        // differently: the whole collection prints a dated title line and an empty line before
        // them, the denomination does not.
        for (const std::string& l : paper()) {
            // 2.00 + 0 + 4.75 + 0, and 10 + 0 + 0 - 4.
            cost_found |= l == pad("", 29) + "TOTAL COST  -     6.75";
            value_found |= l == pad("", 29) + "TOTAL VALUE -     6.00";
        }
        EXPECT_TRUE(cost_found);
        EXPECT_TRUE(value_found);
    }
}

TEST_F(ReportValueTest, MoneySumRoundsToSinglePrecisionAfterEveryRecord) {
    // Near 2^19 a float steps by 0.0625, so each added cent is lost again; a sum kept wider
    // than single precision would end at 524288.04.
    std::vector<CoinRecord> records{coin("1909", "A", "12", 1, 524288.0f, 524288.0f)};
    // The big record has to come first. Four cents added up before it would make 0.04, more than
    // half a step of 0.0625, and the sum would then round up to 524288.06 instead of staying at
    // 524288.00.
    for (int i = 0; i < 4; ++i) records.push_back(coin("1910", "A", "12", 1, 0.01f, 0.01f));
    add("BIG", 1, records);
    // 3 x 0.010416667 is a little above 1/32; a product rounded to single precision first
    // would be 1/32 exactly and the sum would round to even, 524288.
    add("TIE", 1,
        {coin("1909", "A", "12", 1, 524288.0f, 524288.0f),
         coin("1910", "A", "12", 3, 0.010416667f, 0.010416667f)});
    start();
    keys.keys("w" + to_printer);
    EXPECT_TRUE(report());
    // Cost and value hold the same amounts in both files, so the two columns check the two sums
    // separately. The second file must end one full step higher, at 524288.0625, which prints as
    // 524288.06.
    EXPECT_EQ(paper()[2], paper_line("BIG", "VARIETY", "524288.00", "524288.00"));
    EXPECT_EQ(paper()[3], paper_line("TIE", "VARIETY", "524288.06", "524288.06"));
}

TEST_F(ReportValueTest, BlankDescriptionsAreNeverOpened) {
    add("WORTH TEN", 1, worth_ten());
    add_blank();  // opening its empty name would be error 64
    // A name beginning with a control code or a blank names no file either; opening one
    // would create it.
    add("CONTROL NAME", 1, worth_ten(),
        "\x01"
        "CTRL");
    add("BLANK FIRST", 1, worth_ten(), " BLANK");
    start();
    struct Case {
        const char* name;
        std::string keys;
        bool on_paper;
    };
    for (const Case& c : {Case{"whole collection, screen", "w" + to_screen, false},
                          Case{"whole collection, paper", "w" + to_printer, true},
                          Case{"denomination, paper", "d", true}}) {
        SCOPED_TRACE(c.name);
        paper_sink.lines.clear();
        keys.keys(c.keys);
        if (c.keys == "d") {
            keys.line("1");
            keys.keys(to_printer);
        }
        // The screen listing stops at PRESS ENTER below its totals and needs one more line typed.
        // The printed listings return without a pause.
        if (!c.on_paper) keys.line("");
        EXPECT_TRUE(report());
        EXPECT_EQ(keys.pending(), 0u);
        if (c.on_paper) {
            EXPECT_EQ(paper()[2], paper_line("WORTH TEN", "VARIETY", "     2.00", "    10.00"));
            EXPECT_EQ(paper()[3], "");
        } else {
            EXPECT_EQ(rows_listing("WORTH TEN"), 1);
            EXPECT_EQ(at(4, 15, 23), "TOTAL COST  -      2.00");
            EXPECT_EQ(at(5, 15, 23), "TOTAL VALUE -     10.00");
        }
        // The name is written as two literals because C is a hexadecimal digit: in one literal,
        // \x01C would be read as a single escape.
        EXPECT_FALSE(
            exists("\x01"
                   "CTRL"));
        EXPECT_FALSE(exists(" BLANK"));
    }
}

TEST_F(ReportValueTest, ADiskFailureGoesToTheErrorTrap) {
    add("ONE", 1, worth_ten());
    add("TWO", 1, worth_ten());
    start();
    // Starting up has already used the file system, so the count is reset here to make call 1 the
    // report's own first call.
    fs.reset_count();
    // Calls: the master file in one read, then each coin file's open and its one read; the
    // second file's read fails.
    fs.fail_call(5, EIO);
    keys.keys("w" + to_screen);
    keys.line("");  // the error trap's PRESS ENTER
    EXPECT_EQ(run_trapped(reports::report_value), data::error::device_io);
    EXPECT_TRUE(fs.fired());
    // The failure comes while the second coin file is open, and the slot must be free again once
    // the error trap has finished.
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

// ---- whole collection

TEST_F(ReportValueTest, WholeCollectionOnScreen) {
    add("SMALL CENT", 1,
        {coin("1909", "A", "12", 2, 5.0f, 1.0f), coin("1910", "A", "12", 1, 0.5f, 0.25f)});
    add("HALF DOLLAR", 50, {coin("1909", "A", "12", 1, 1234.5f, 99.99f)});
    start();
    keys.keys("w" + to_screen);
    report_until_waiting();  // at PRESS ENTER
    // row() gives all 80 columns, so trailing blanks are compared as well: 58 + 15 + 7 = 80.
    // Leftover text from an earlier screen would make this fail.
    EXPECT_EQ(row(1), pad("    DENONINATION        SERIES", 58) + "COST      VALUE" + pad("", 7));
    EXPECT_EQ(fg(1, 5), 14);
    EXPECT_EQ(row(2), "    " + pad("SMALL CENT", 20) + pad("VARIETY", 30) + "     2.25  " +
                          "    10.50" + pad("", 6));
    EXPECT_EQ(row(3), "    " + pad("HALF DOLLAR", 20) + pad("VARIETY", 30) + "    99.99  " +
                          "  1234.50" + pad("", 6));
    EXPECT_EQ(fg(2, 5), 11);
    EXPECT_EQ(row(4), pad("", 80));
    // Sums over both files: the cost is 2 x 1.00 + 0.25 + 99.99 = 102.24 and the value 2 x 5.00 +
    // 0.50 + 1234.50 = 1245.00.
    EXPECT_EQ(at(5, 1, 37), pad("", 14) + "TOTAL COST  -    102.24");
    EXPECT_EQ(at(6, 1, 60), pad("", 14) + "TOTAL VALUE -   1245.00" + pad("", 12) + "PRESS ENTER");
    EXPECT_EQ(fg(5, 15), 14);
    EXPECT_EQ(fg(5, 29), 11);
    EXPECT_EQ(fg(6, 50), 15);

    keys.keys("w" + to_screen);
    keys.line("?");  // a pause, "?" or not
    EXPECT_TRUE(report());
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ReportValueTest, WholeCollectionPausesAfter19LinesOnlyWhenMoreFollow) {
    struct Case {
        int valued, worthless_after;
        bool pause;
    };
    // The pause needs 19 lines on the screen and a further description in the master file. With 19
    // + 1 it comes although the file that follows has no value and will show no line; with 18 + 1
    // the screen is not full and the totals follow directly.
    for (Case c : {Case{19, 0, false}, Case{20, 0, true}, Case{19, 1, true}, Case{18, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.valued) + "+" + std::to_string(c.worthless_after));
        descriptions.clear();
        for (int i = 0; i < c.valued; ++i) add("VALUED", 1, worth_ten());
        for (int i = 0; i < c.worthless_after; ++i) add("WORTHLESS", 1, {});
        // The previous case left the report stopped in the middle, with files possibly open, so
        // they are closed before start() writes and opens the master file again.
        s.close_all();
        start();
        keys.keys("w" + to_screen);
        report_until_waiting();
        if (c.pause) {
            EXPECT_EQ(at(22, 30, 29), "MORE ON FILE - PRESS ENTER - ");
            EXPECT_EQ(fg(22, 30), 15);
            EXPECT_EQ(rows_listing("VALUED"), 19);
            EXPECT_EQ(at(20, 5, 6), "VALUED");
        } else {
            EXPECT_EQ(rows_listing("VALUED"), c.valued);
            // The heading is row 1, the lines run from row 2 to row valued + 1, then come an empty
            // row, the cost and the value. With 19 lines the value is therefore on row 23.
            EXPECT_EQ(at(c.valued + 4, 15, 14), "TOTAL VALUE - ");
        }
    }
}

TEST_F(ReportValueTest, WholeCollectionPauseGoesOnOrLeavesWithQuestionMark) {
    for (int i = 0; i < 21; ++i) add(i < 19 ? "FIRST" : "SECOND", 1, worth_ten());
    start();
    keys.keys("w" + to_screen);
    keys.line("");
    report_until_waiting();  // the totals of the second screen
    EXPECT_EQ(at(1, 5, 12), "DENONINATION");
    EXPECT_EQ(rows_listing("SECOND"), 2);
    EXPECT_EQ(rows_listing("FIRST"), 0);
    // The totals cover both screens, not just the two lines now visible: 21 files x 2.00 and 21 x
    // 10.00. They stand at row 5 because the second screen starts again from its heading.
    EXPECT_EQ(at(5, 15, 23), "TOTAL COST  -     42.00");
    EXPECT_EQ(at(6, 15, 23), "TOTAL VALUE -    210.00");

    keys.keys("w" + to_screen);
    // At this pause a question mark abandons the listing, unlike the pause after the totals, where
    // it does the same as Enter.
    keys.line("?");
    EXPECT_TRUE(report());
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_EQ(at(22, 30, 29), "MORE ON FILE - PRESS ENTER - ");  // no totals after it
}

TEST_F(ReportValueTest, WholeCollectionOnPaperClosingBlock) {
    add("SMALL CENT", 1, worth_ten());
    add("NOTHING", 1, {});
    start();
    keys.keys("w" + to_printer);
    EXPECT_TRUE(report());  // straight back to the main menu
    EXPECT_EQ(keys.pending(), 0u);
    std::vector<std::string> expected{
        "    DENOMINATION                  SERIES                        COST     VALUE",
        "",
        "    SMALL CENT           : VARIETY                        :      2.00    10.00",
        "",
        "                        WHOLE COLLECTION    12-22-2026",
        "",
        "                             TOTAL COST  -     2.00",
        "                             TOTAL VALUE -    10.00",
    };
    // The 8 lines above and 58 empty ones fill a page of 66.
    for (int i = 0; i < 58; ++i) expected.push_back("");
    EXPECT_EQ(paper(), expected);
    // The progress display and the totals in green.
    EXPECT_EQ(at(1, 5, 10), "SMALL CENT");
    EXPECT_EQ(fg(1, 5), 11);
    EXPECT_EQ(at(3, 25, 23), "TOTAL COST  -      2.00");
    EXPECT_EQ(at(4, 25, 23), "TOTAL VALUE -     10.00");
    EXPECT_EQ(fg(3, 25), 2);
}

TEST_F(ReportValueTest, WholeCollectionPageGeometry) {
    const std::string heading =
        "    DENOMINATION                  SERIES                        COST     VALUE";
    struct Case {
        int worthless_before, valued, worthless_after;
        bool page_break;      // 6 empty lines after the 50th line
        bool second_heading;  // printed when the next FileDescription is read
        std::size_t closing;  // index of the "WHOLE COLLECTION" line
        int trailing;         // empty lines after the closing block
    };
    // The heading and an empty line take indexes 0 and 1, so 55 records end at 56 and the closing
    // block starts at 58 after one empty line. After a break the second heading is at 58 and its
    // records start at 60, so 6 of them put the closing block at 67. The trailing count is 59 less
    // the lines on the last page: 59 - 55 = 4, 59 - 6 = 53.
    const std::vector<Case> cases{
        // 55 or fewer FileDescriptions never break a page.
        {0, 55, 0, false, false, 58, 4},
        {0, 50, 5, false, false, 53, 9},
        // 56: 50 lines, 6 empty ones, the heading again, 6 lines.
        {0, 56, 0, true, true, 67, 53},
        {0, 50, 6, true, true, 61, 59},
        // A break on the last FileDescription: no heading follows it.
        {6, 50, 0, true, false, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.worthless_before) + "+" + std::to_string(c.valued) + "+" +
                     std::to_string(c.worthless_after));
        descriptions.clear();
        paper_sink.lines.clear();
        for (int i = 0; i < c.worthless_before; ++i) add("WORTHLESS", 1, {});
        for (int i = 0; i < c.valued; ++i) add("VALUED", 1, worth_ten());
        for (int i = 0; i < c.worthless_after; ++i) add("WORTHLESS", 1, {});
        s.close_all();
        start();
        keys.keys("w" + to_printer);
        EXPECT_TRUE(report());

        const auto& p = paper();
        // The closing block is four lines: the dated title, an empty line, the cost and the value.
        // This has to be a fatal check, since the code below indexes the paper without testing its
        // length.
        ASSERT_EQ(p.size(), c.closing + 4 + static_cast<std::size_t>(c.trailing));
        EXPECT_EQ(p[0], heading);
        int valued_lines = 0;
        for (const std::string& l : p) valued_lines += l.find("VALUED") != std::string::npos;
        EXPECT_EQ(valued_lines, c.valued);
        if (c.page_break) {
            // Index 51 is the 50th record line, counting from index 2. The six empty lines of the
            // break follow it at 52 to 57.
            EXPECT_NE(p[51].find("VALUED"), std::string::npos);
            for (std::size_t i = 52; i < 58; ++i) EXPECT_EQ(p[i], "") << i;
        }
        EXPECT_EQ(p[58] == heading, c.second_heading);
        EXPECT_EQ(p[c.closing - 1], "");
        EXPECT_EQ(p[c.closing].substr(24, 16), "WHOLE COLLECTION");
        EXPECT_EQ(p[c.closing + 3].substr(29, 13), "TOTAL VALUE -");
        for (std::size_t i = c.closing + 4; i < p.size(); ++i) EXPECT_EQ(p[i], "") << i;
    }
}

TEST_F(ReportValueTest, GeneratedLargeCollectionAddsUp) {
    // The benchmark's collection, small: every file listed, the totals its records give.
    testing::write_large_collection(dir, 3, 10);
    // Opens the master file directly, because start() would write the fixture's own list, which is
    // empty here, over the generated one.
    open_master();
    ASSERT_EQ(s.master_count, 3);
    // Summed in double while the report rounds to single precision after each record. With 30
    // records the two are expected to agree to the cent; a much larger collection could drift
    // apart.
    double cost = 0, value = 0;
    for (int f = 0; f < 3; ++f) {
        for (int r = 0; r < 10; ++r) {
            CoinRecord c = large_collection_record(f, r);
            cost += c.quantity * static_cast<double>(c.cost);
            value += c.quantity * static_cast<double>(c.value);
        }
    }
    keys.keys("w" + to_printer);
    EXPECT_TRUE(report());
    ASSERT_EQ(paper().size(), 66u);
    EXPECT_EQ(paper()[2].substr(4, 10), "SMALL CENT");
    // The series starts at column 27, after 4 blanks, 20 for the denomination and 3 for the colon.
    // The blank after the 3 makes sure the number ends there.
    EXPECT_EQ(paper()[4].substr(27, 9), "SERIES 3 ");
    EXPECT_EQ(paper()[8], pad("", 29) + "TOTAL COST  -" + money(cost));
    EXPECT_EQ(paper()[9], pad("", 29) + "TOTAL VALUE -" + money(value));
}

// ---- single set

TEST_F(ReportValueTest, SingleSetOnScreenShowsZeroValues) {
    add("HALF DOLLAR", 50, worth_ten());
    // The second file with face value 50, hence item 2. It is worth nothing, and a single set must
    // still show its line, with a cost of 3 x 12.50 = 37.50, where the other two scopes would
    // leave it out.
    add("BARBER HALF", 50, {coin("1909", "A", "12", 3, 0.0f, 12.5f)});
    start();
    keys.keys("s");
    keys.line("50");
    keys.line("2");
    keys.keys(to_screen);
    report_until_waiting();  // at PRESS ENTER
    EXPECT_EQ(row(1), pad("    DENONINATION        SERIES", 55) + "COST      VALUE" + pad("", 10));
    EXPECT_EQ(fg(1, 5), 14);
    EXPECT_EQ(row(2), "    " + pad("BARBER HALF", 20) + pad("VARIETY", 30) + " " + "  37.50   " +
                          "   0.00" + pad("", 8));
    EXPECT_EQ(fg(2, 5), 11);
    EXPECT_EQ(at(4, 30, 11), "PRESS ENTER");
    EXPECT_EQ(fg(4, 30), 15);

    keys.keys("s");
    keys.line("50");
    keys.line("2");
    keys.keys(to_screen);
    keys.line("?");  // ignored: back to the report-value menu
    keys.keys("\r");
    EXPECT_TRUE(report());
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(at(10, 25, 19), "REPORT VALUE OF - _");
}

TEST_F(ReportValueTest, SingleSetOnPaperIsTwoLines) {
    add("HALF DOLLAR", 50, worth_ten());
    start();
    keys.keys("s");
    keys.line("50");
    keys.line("1");
    keys.keys(to_printer);
    keys.keys("s");  // a second one follows on the paper
    keys.line("50");
    keys.line("1");
    keys.keys(to_printer);
    keys.keys("\r");
    EXPECT_TRUE(report());
    const std::string line = paper_line("HALF DOLLAR", "VARIETY", "     2.00", "    10.00");
    // The rule reaches from column 5 to column 78, the same width as the line above it. A single
    // set prints neither heading nor totals and does not fill the page, so the next one follows
    // directly.
    const std::string rule = "    " + std::string(74, '_');
    EXPECT_EQ(paper(), (std::vector<std::string>{line, rule, line, rule}));
}

TEST_F(ReportValueTest, SingleSetLeavingTheSelectionGoesToTheMainMenu) {
    add("HALF DOLLAR", 50, worth_ten());
    start();
    keys.keys("s");
    // An empty answer to the face value makes the report return true, while a question mark at the
    // item number below makes it return false. Neither goes back to the report-value menu first.
    keys.line("");
    EXPECT_TRUE(report());
    keys.keys("s");
    keys.line("50");
    keys.line("?");  // at the item number
    EXPECT_FALSE(report());
    EXPECT_EQ(keys.pending(), 0u);
}

// ---- denomination

TEST_F(ReportValueTest, DenominationScreen) {
    start();
    keys.keys("d");
    report_until_waiting();
    EXPECT_EQ(at(1, 25, 34), " REPORT VALUE OF ONE DENOMINATION ");
    EXPECT_EQ(fg(1, 26), 5);
    EXPECT_EQ(bg(1, 26), 3);
    EXPECT_EQ(at(10, 20, 31), "DENOMINATION FOR THIS REPORT ? ");
    EXPECT_EQ(fg(10, 20), 15);
    EXPECT_EQ(at(12, 20, 47), "1 = CENT, 50 = HALF DOLLAR, 100 = DOLLAR etc...");
    EXPECT_EQ(fg(12, 20), 11);
}

TEST_F(ReportValueTest, DenominationEntryAndExactMatch) {
    add("HALF CENT", 0.5f, worth_ten());
    add("CENT", 1, worth_ten());
    add("QUARTER", 25, worth_ten());
    add("TENTH", 0.1f, worth_ten());
    // Three descriptions from here on test the entry 0: this one must be listed, while the blank
    // one and the one whose name starts with a control code must not, even though the latter has
    // face value 0 too.
    add("ZERO FACE", 0, worth_ten());
    add_blank();
    add("CTRL ZERO", 0, worth_ten(),
        "\x02"
        "ZERO");
    start();
    struct Case {
        std::vector<std::string> lines;  // typed until one is taken
        int redos;
        std::vector<std::string> printed;
    };
    // The entry is read as one item of a comma-separated list. A comma outside quotes announces a
    // second item, and text after a closing quote is no valid item, so both ask again. Blanks
    // around the item and the quotes themselves are dropped, and the number is compared by value:
    // .5 and 0.50 find the same file.
    const std::vector<Case> cases{
        {{"25"}, 0, {"QUARTER"}},
        {{" 25 "}, 0, {"QUARTER"}},
        {{"\"25\""}, 0, {"QUARTER"}},
        {{"  \"25\"   "}, 0, {"QUARTER"}},
        {{"\"25"}, 0, {"QUARTER"}},  // an open quote runs to the end of the line
        {{"25,50", "25"}, 1, {"QUARTER"}},
        {{"25,", "25"}, 1, {"QUARTER"}},
        {{"\"25\"x", "\"1\" ,", "25"}, 2, {"QUARTER"}},
        {{".5"}, 0, {"HALF CENT"}},
        {{"0.50"}, 0, {"HALF CENT"}},
        {{"1.0"}, 0, {"CENT"}},
        {{"0.1"}, 0, {}},  // 0.1 is no float, so the face value 0.1f is not it
        {{"0"}, 0, {"ZERO FACE"}},
        {{"7"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        paper_sink.lines.clear();
        keys.keys("d");
        for (const std::string& l : c.lines) keys.line(l);
        keys.keys(to_printer);
        EXPECT_TRUE(report());
        EXPECT_EQ(keys.pending(), 0u);
        std::vector<std::string> expected{
            "    DENOMINATION                  SERIES                        COST     VALUE", ""};
        for (const std::string& d : c.printed) {
            expected.push_back(paper_line(d, "VARIETY", "     2.00", "    10.00"));
        }
        // When nothing matches, the heading, the zero totals and the rule are still printed.
        const std::string cost = c.printed.empty() ? "     0.00" : "     2.00";
        const std::string value = c.printed.empty() ? "     0.00" : "    10.00";
        expected.push_back("");
        expected.push_back(pad("", 29) + "TOTAL COST  -" + cost);
        expected.push_back(pad("", 29) + "TOTAL VALUE -" + value);
        expected.push_back("    " + std::string(74, '_'));
        EXPECT_EQ(paper(), expected);
    }
}

TEST_F(ReportValueTest, DenominationRedoFromStart) {
    start();
    keys.keys("d");
    keys.line("25,50");
    report_until_waiting();
    // The message takes row 11 and the question is repeated from column 1 of row 12, without
    // drawing the denomination screen again.
    EXPECT_EQ(row(11), pad("Redo from start", 80));
    EXPECT_EQ(at(12, 1, 31), "DENOMINATION FOR THIS REPORT ? ");
}

TEST_F(ReportValueTest, DenominationNonNumericAsksAgain) {
    add("QUARTER", 25, worth_ten());
    start();
    struct Case {
        std::string entry;
    };
    // Each of these is a single valid item, so it passes the list rules and fails as a number
    // instead, with a message box rather than a repeated question. The quotes make 25,50 one item
    // here; without them it would be asked again.
    for (Case c : {Case{"25/2"}, Case{"-25"}, Case{"\"25,50\""}, Case{"2 5"}, Case{"25A"}}) {
        SCOPED_TRACE(c.entry);
        paper_sink.lines.clear();
        // The beep counter runs on through all the cases, so each one compares with its count at
        // the start.
        int beeps = keys.beeps();
        keys.keys("d");
        keys.line(c.entry);
        keys.keys("\r");  // OK in the message box
        keys.line("25");  // the denomination screen again
        keys.keys(to_printer);
        EXPECT_TRUE(report());
        EXPECT_EQ(s.last_message, "NON-NUMERIC ENTRY");
        EXPECT_EQ(keys.beeps(), beeps + 1);
        // Heading, empty line, one record, empty line, two totals and the rule make 7. The refused
        // entry must not have printed anything.
        ASSERT_EQ(paper().size(), 7u);
        EXPECT_EQ(paper()[2], paper_line("QUARTER", "VARIETY", "     2.00", "    10.00"));
    }
}

TEST_F(ReportValueTest, DenominationEmptyOrQuestionMarkLeaves) {
    start();
    // Surrounding blanks and quotes are removed before the test, so three blanks count as empty
    // and a quoted question mark as a plain one. No further key is needed, as the report ends here
    // and does not return to its menu.
    for (std::string entry : {"", "?", "   ", "\"?\""}) {
        SCOPED_TRACE(entry);
        keys.keys("d");
        keys.line(entry);
        EXPECT_TRUE(report());
        EXPECT_EQ(keys.pending(), 0u);
    }
}

TEST_F(ReportValueTest, DenominationOnScreen) {
    add("CENT", 1, {coin("1909", "A", "12", 1, 1234.5f, 99.99f)});
    add("NICKEL", 5, worth_ten());
    // Worth nothing, so it gets no row, but its cost is counted: 99.99 + 1.00 gives the 100.99
    // below.
    add("WORTHLESS CENT", 1, {coin("1909", "A", "12", 1, 0.0f, 1.0f)});
    start();
    keys.keys("d");
    keys.line("1");
    keys.keys(to_screen);
    report_until_waiting();  // at PRESS ENTER
    EXPECT_EQ(at(1, 5, 12), "DENONINATION");
    EXPECT_EQ(row(2), "    " + pad("CENT", 20) + pad("VARIETY", 30) + " " + "    99.99 " +
                          "  1234.50" + pad("", 6));
    EXPECT_EQ(row(3), pad("", 80));
    EXPECT_EQ(at(4, 1, 47), pad("", 24) + "TOTAL COST  -    100.99");
    EXPECT_EQ(at(5, 1, 47), pad("", 24) + "TOTAL VALUE -   1234.50");
    EXPECT_EQ(fg(4, 25), 14);
    EXPECT_EQ(fg(4, 39), 11);
    EXPECT_EQ(at(7, 30, 11), "PRESS ENTER");
    EXPECT_EQ(fg(7, 30), 15);

    keys.keys("d");
    keys.line("1");
    keys.keys(to_screen);
    keys.line("?");
    keys.keys("\r");  // back at the report-value menu
    EXPECT_TRUE(report());
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(at(10, 25, 19), "REPORT VALUE OF - _");
}

TEST_F(ReportValueTest, DenominationPausesAfterEvery15thLineIgnoringQuestionMark) {
    struct Case {
        int matches;
        bool pause;
    };
    // Here the pause comes after the 15th line even when nothing follows it, so exactly 15 matches
    // already cause one. The whole collection pauses only if more descriptions remain.
    for (Case c : {Case{14, false}, Case{15, true}, Case{16, true}}) {
        SCOPED_TRACE(c.matches);
        descriptions.clear();
        add("OTHER", 5, worth_ten());
        for (int i = 0; i < c.matches; ++i) add("CENT", 1, worth_ten());
        s.close_all();
        start();
        keys.keys("d");
        keys.line("1");
        keys.keys(to_screen);
        if (c.pause) {
            keys.line("?");
        }
        report_until_waiting();  // at PRESS ENTER below the totals
        // After the pause the screen holds just the rest: 16 matches leave 1 row and 15 leave
        // none. The totals move up with it, to rows 4 and 3 for the cost.
        int on_last_screen = c.pause ? c.matches - 15 : c.matches;
        EXPECT_EQ(rows_listing("CENT"), on_last_screen);
        EXPECT_EQ(at(on_last_screen + 3, 25, 14), "TOTAL COST  - ");
        // The total includes the lines of the earlier screen, so 16 matches give 160.00 although
        // one row is visible.
        EXPECT_EQ(at(on_last_screen + 4, 25, 23), "TOTAL VALUE - " + money(c.matches * 10.0));
        EXPECT_EQ(at(on_last_screen + 6, 30, 11), "PRESS ENTER");
    }
}

TEST_F(ReportValueTest, DenominationOnPaperBreaksOnlyForLargeMasterFiles) {
    struct Case {
        int matches, others;
        bool page_break;
    };
    // The break depends on the number of descriptions in the master file, not on the matches: 55 +
    // 5 = 60 prints straight through, 55 + 6 = 61 breaks. With 50 + 11 the break falls after the
    // last match, and the totals follow the six empty lines.
    for (Case c : {Case{55, 5, false}, Case{55, 6, true}, Case{50, 11, true}}) {
        SCOPED_TRACE(std::to_string(c.matches) + "+" + std::to_string(c.others));
        descriptions.clear();
        paper_sink.lines.clear();
        for (int i = 0; i < c.others; ++i) add("OTHER", 5, worth_ten());
        for (int i = 0; i < c.matches; ++i) add("CENT", 1, worth_ten());
        s.close_all();
        start();
        keys.keys("d");
        keys.line("1");
        keys.keys(to_printer);
        EXPECT_TRUE(report());
        std::vector<std::string> expected{
            "    DENOMINATION                  SERIES                        COST     VALUE", ""};
        const std::string line = paper_line("CENT", "VARIETY", "     2.00", "    10.00");
        for (int i = 1; i <= c.matches; ++i) {
            expected.push_back(line);
            if (i == 50 && c.page_break) {
                for (int k = 0; k < 6; ++k) expected.push_back("");  // and no heading
            }
        }
        expected.push_back("");
        expected.push_back(pad("", 29) + "TOTAL COST  -" + money(c.matches * 2.0));
        expected.push_back(pad("", 29) + "TOTAL VALUE -" + money(c.matches * 10.0));
        expected.push_back("    " + std::string(74, '_'));
        // Comparing the whole paper also proves that this listing ends with its rule and is not
        // filled up to a full page.
        EXPECT_EQ(paper(), expected);
    }
}

}  // namespace
}  // namespace quarvel::testing
