// List needed coins: the grade limit compared as text, the screen and printer selection
// rules, the screen pauses, and the printed pages.
#include "reports/list_needed_coins.h"

#include <gtest/gtest.h>

#include "shell/texts.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

using Records = std::vector<data::CoinRecord>;

// GoogleTest calls this for each parameter to build the test's name, so a `name` must be unique
// within its suite and hold just letters, digits or underscores; a blank or a dot is refused when
// the tests are registered.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

enum class To { screen, printer };

class NeededCoinsTest : public SessionTest {
  protected:
    // The count in the description comes from `records` because the report's heading prints it,
    // and the file name must be the same in both writes, as it links the description to its coins.
    // The master is opened last, once both files exist.
    void use_file(const Records& records) {
        write_master({description(static_cast<int>(records.size()), "SMALL CENT", "INDIAN HEAD", 1,
                                  "1859", "000001A1")});
        write_coins("000001A1", records);
        open_master();
    }
    // Queues the answers in the order the report asks: face value, file in the list, grade.
    // Nothing runs yet; the keys wait until run().
    void choose(std::string_view grade) {
        keys.line("1");
        keys.line("1");
        keys.line(grade);
    }
    // SCREEN has the focus when the box opens, so Enter alone takes it, and Tab moves on to
    // PRINTER first.
    void destination(To to) { keys.keys(to == To::screen ? "\r" : "\t\r"); }
    // Lists `records` below `grade`; on the screen the closing pause is answered.
    void list(const Records& records, std::string_view grade, To to) {
        // The whole script is queued before the run. A prompt too many would throw ScriptExhausted
        // and a prompt too few would leave keys pending, so the checks below also prove the number
        // of questions. The ASSERT returns from this helper, not from the calling test.
        use_file(records);
        choose(grade);
        destination(to);
        if (to == To::screen) keys.line("");
        ASSERT_TRUE(run(reports::list_needed_coins));
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
    }
    // Dates of the listed records: screen rows 4 on (date at column 5), or printer lines
    // after the 3 heading lines (date at column 10).
    std::vector<std::string> screen_dates() const {
        std::vector<std::string> out;
        // Stops at the first blank date, so a test record needs a date to be counted. Row 18 is
        // left out because the closing line can stand there; this reads at most 14 records.
        for (int r = 4; r <= 17 && at(r, 5, 8) != std::string(8, ' '); ++r) {
            out.push_back(data::FixedText<8>(at(r, 5, 8)).trimmed());
        }
        return out;
    }
    std::vector<std::string> printed_dates() const {
        std::vector<std::string> out;
        const auto& p = paper();
        // The empty line before the closing block ends the list. Column 10 is index 9 in the
        // string.
        for (std::size_t i = 3; i < p.size() && !p[i].empty(); ++i) {
            out.push_back(data::FixedText<8>(p[i].substr(9, 8)).trimmed());
        }
        return out;
    }
};

// Grades blank, 00, 01, 04, 12 (quantity 0), 70.
Records mixed() {
    // The dates differ so that a date alone tells which record was listed. 1905 is the odd one:
    // its quantity of 0 makes it needed on the screen under limit 01, but not on the printer,
    // where its grade 12 decides.
    return {coin("1901", "A", "  ", 1, 1, 1), coin("1902", "A", "00", 1, 1, 1),
            coin("1903", "A", "01", 1, 1, 1), coin("1904", "A", "04", 1, 1, 1),
            coin("1905", "A", "12", 0, 1, 1), coin("1906", "A", "70", 2, 1, 1)};
}

struct SelectCase {
    const char* name;
    const char* grade;
    To to;
    std::vector<std::string> dates;
};
// GoogleTest finds this through the argument's namespace, so it must stay beside SelectCase;
// without it a failure message would show the struct's raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

class NeededCoinsSelection : public NeededCoinsTest,
                             public ::testing::WithParamInterface<SelectCase> {};

TEST_P(NeededCoinsSelection, ListsRecordsBelowTheLimit) {
    const SelectCase& c = GetParam();
    list(mixed(), c.grade, c.to);
    EXPECT_EQ(c.to == To::screen ? screen_dates() : printed_dates(), c.dates);
}

// The limit is strict: 70 is listed under 71 but not under 70. A blank grade passes every limit
// here because a space sorts before the digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeededCoinsSelection,
    ::testing::Values(
        // Blank and 00 are below 01; on the screen a quantity of 0 is needed whatever its
        // grade.
        SelectCase{"Limit01Screen", "01", To::screen, {"1901", "1902", "1905"}},
        SelectCase{"Limit01Printer", "01", To::printer, {"1901", "1902"}},
        SelectCase{"Limit05Screen", "05", To::screen, {"1901", "1902", "1903", "1904", "1905"}},
        SelectCase{"Limit05Printer", "05", To::printer, {"1901", "1902", "1903", "1904"}},
        SelectCase{
            "Limit71Printer", "71", To::printer, {"1901", "1902", "1903", "1904", "1905", "1906"}},
        SelectCase{"Limit70Printer", "70", To::printer, {"1901", "1902", "1903", "1904", "1905"}},
        // Compared as text: "12" sorts after "1.", a point coming before the digits.
        SelectCase{"TextCompare", "1.", To::printer, {"1901", "1902", "1903", "1904"}}),
    CaseName{});

TEST_F(NeededCoinsTest, PrintedLineLayoutAndClosingBlock) {
    // The fifth argument of coin() is printed under VALUE and the sixth under COST, so 1.5 and
    // 0.75 come out in reverse order. The heading says 2 records although one is listed: it counts
    // the file, not the list.
    list({coin("1909", "INDIAN HEAD", "  ", 3, 1.5f, 0.75f), coin("1910", "S", "12", 1, 9, 9)},
         "01", To::printer);
    const auto& p = paper();
    ASSERT_EQ(p.size(), 66u);
    EXPECT_EQ(p[0], "         SMALL CENT           INDIAN HEAD                   - 2 RECORDS");
    EXPECT_EQ(p[1], "");
    EXPECT_EQ(p[2].substr(9),
              "DATE        GRADE     VARIETY             QTY       COST      VALUE");
    EXPECT_EQ(p[3], "         1909                  INDIAN HEAD          3        0.75      1.50");
    EXPECT_EQ(p[4], "");
    EXPECT_EQ(p[5], "                NEEDED COINS BELOW GRADE 01   (12-22-2026)");
    EXPECT_EQ(p[6], "    " + std::string(74, '_'));
    // One record gives 3 heading lines, 1 record line and 3 closing lines; 59 empty lines then
    // fill the page to 66.
    for (std::size_t i = 7; i < p.size(); ++i) EXPECT_EQ(p[i], "") << i;
}

TEST_F(NeededCoinsTest, NothingListed) {
    // Grade 05 equals the limit and grade 12 is above it, and neither quantity is 0, so the screen
    // lists nothing and shows no heading either.
    list({coin("1909", "A", "12", 1, 1, 1), coin("1910", "A", "05", 2, 1, 1)}, "05", To::screen);
    for (int r = 1; r <= 25; ++r) {
        if (r == 18 || r == 20) continue;
        EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    }
    EXPECT_EQ(at(18, 20, 27), "NEEDED COINS BELOW GRADE 05");
    EXPECT_EQ(fg(18, 20), 14);
    EXPECT_EQ(at(20, 20, 28), "END OF FILE - PRESS ENTER - ");
    EXPECT_EQ(fg(20, 20), 15);

    paper_sink.lines.clear();
    // The same kind of record, quantity 0 above the limit, would be listed on the screen; the
    // printer leaves it out.
    list({coin("1909", "A", "12", 0, 1, 1)}, "05", To::printer);
    const auto& p = paper();
    ASSERT_EQ(p.size(), 63u);  // no heading: empty line, closing line, rule, 60 empty lines
    EXPECT_EQ(p[0], "");
    EXPECT_EQ(p[1].substr(16, 27), "NEEDED COINS BELOW GRADE 05");
    EXPECT_EQ(p[2].substr(4, 3), "___");
}

// Fifteen listed records fill rows 4 to 18. The sixteenth is above the limit, yet the pause still
// comes, because it depends on a record following in the file and not on one still to be listed.
TEST_F(NeededCoinsTest, ScreenPausesAfter15WhenRecordsFollow) {
    Records records(15, coin("1901", "A", "  ", 1, 1, 1));
    for (int i = 0; i < 15; ++i)
        records[static_cast<std::size_t>(i)].date.assign(std::to_string(1901 + i));
    records.push_back(coin("1999", "A", "12", 1, 1, 1));  // not listed
    use_file(records);
    choose("01");
    destination(To::screen);
    // No key is queued for the pause, so the run stops there by exception and leaves the screen as
    // the user would see it.
    EXPECT_THROW(run(reports::list_needed_coins), console::ScriptExhausted);
    EXPECT_EQ(at(1, 10, 10), "SMALL CENT");
    EXPECT_EQ(at(3, 5, 4), "DATE");
    EXPECT_EQ(at(4, 5, 4), "1901");
    EXPECT_EQ(at(18, 5, 4), "1915");
    EXPECT_EQ(fg(4, 5), 11);
    EXPECT_EQ(row(19), std::string(80, ' '));
    EXPECT_EQ(at(20, 20, 27), "NEEDED COINS BELOW GRADE 01");
    EXPECT_EQ(fg(20, 20), 14);
    EXPECT_EQ(at(21, 20, 26), "MORE ON FILE - PRESS ENTER");
    EXPECT_EQ(fg(21, 20), 15);

    // Going on: a heading with no records above the closing lines.
    s.close_all();
    // The stopped run left its files open and its text on the screen. Both must go, or the second
    // run's checks for empty rows would see the old lines.
    con.clear();
    choose("01");
    destination(To::screen);
    keys.line("");  // MORE ON FILE
    keys.line("");  // END OF FILE
    open_master();
    EXPECT_TRUE(run(reports::list_needed_coins));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(at(3, 5, 4), "DATE");
    for (int r = 4; r <= 17; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(at(18, 20, 27), "NEEDED COINS BELOW GRADE 01");
}

TEST_F(NeededCoinsTest, FifteenEndingTheFileDoNotPause) {
    Records records = numbered_coins(15);
    // A pause after the fifteenth line would take the single empty line, and END OF FILE would
    // then find the script empty and throw.
    list(records, "13", To::screen);  // one line for END OF FILE, none for a pause
    EXPECT_EQ(at(4, 5, 4), "1901");
    EXPECT_EQ(at(17, 5, 4), "1914");
    EXPECT_EQ(at(20, 20, 28), "END OF FILE - PRESS ENTER - ");
}

TEST_F(NeededCoinsTest, QuestionMarkAtPauseLeaves) {
    use_file(numbered_coins(20));
    choose("71");
    destination(To::screen);
    // With 20 records the pause comes after 15. No line is queued for END OF FILE, so the question
    // mark must end the report at once.
    keys.line("?");
    EXPECT_TRUE(run(reports::list_needed_coins));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

// `lines` counts all printed lines with the empty ones that fill a page; `breaks` says whether a
// second page starts.
struct PageCase {
    const char* name;
    int records;
    std::size_t lines;
    bool breaks;
};
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class NeededCoinsPages : public NeededCoinsTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(NeededCoinsPages, FillsPagesOf66Lines) {
    const PageCase& c = GetParam();
    list(numbered_coins(c.records), "71", To::printer);
    const auto& p = paper();
    ASSERT_EQ(p.size(), c.lines);
    if (c.breaks) {
        // Three heading lines and 55 records end at index 57; eight empty lines complete the 66,
        // and the next page repeats the heading before record 56 at index 69.
        EXPECT_EQ(p[57].substr(9, 4), "1955");
        for (std::size_t i = 58; i < 66; ++i) EXPECT_EQ(p[i], "") << i;
        EXPECT_EQ(p[66], p[0]);
        EXPECT_EQ(p[69].substr(9, 4), "1956");
    } else {
        // Record n stands at index n + 2. For 60 records that is 62, with the closing line at 64
        // and the rule at 65, so the page is full without filling.
        const std::size_t last = 2 + static_cast<std::size_t>(c.records);
        EXPECT_EQ(p[last].substr(9, 4), std::to_string(1900 + c.records));
        EXPECT_EQ(p[last + 2].substr(16, 24), "NEEDED COINS BELOW GRADE");
    }
}

// Up to 60 records stay on one page, but a longer list breaks after 55, not 60: 61 records give
// pages of 55 and 6, and 110 give two of 55.
INSTANTIATE_TEST_SUITE_P(Cases, NeededCoinsPages,
                         ::testing::Values(PageCase{"FiftyFive", 55, 66, false},
                                           PageCase{"SixtyNeverBreaks", 60, 66, false},
                                           PageCase{"SixtyOneBreaks", 61, 132, true},
                                           PageCase{"HundredTen", 110, 132, true}),
                         CaseName{});

struct EntryError {
    const char* entry;
    std::string_view message;
};
// The quotes make the leading blank of an entry such as " 5" visible in a failure message.
void PrintTo(const EntryError& c, std::ostream* os) {
    *os << '"' << c.entry << '"';
}

class NeededCoinsEntryErrors : public NeededCoinsTest,
                               public ::testing::WithParamInterface<EntryError> {};

// The last empty line is consumed by the selection screen. If an error ended the report instead,
// that line would stay pending and the test would fail.
TEST_P(NeededCoinsEntryErrors, ReportAndStartAgainAtTheSelection) {
    use_file(numbered_coins(2));
    choose(GetParam().entry);
    keys.keys("\r");  // the message box
    keys.line("");    // the selection again: back to the menu
    EXPECT_TRUE(run(reports::list_needed_coins));
    EXPECT_EQ(s.last_message, GetParam().message);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

// No name generator is given, since entries with blanks make no valid test names; the cases are
// numbered. 72 is the first value above the highest accepted limit, 71.
INSTANTIATE_TEST_SUITE_P(Cases, NeededCoinsEntryErrors,
                         ::testing::Values(EntryError{"5", shell::text::two_characters},
                                           EntryError{"123", shell::text::two_characters},
                                           EntryError{"5A", shell::text::non_numeric},
                                           EntryError{" 5", shell::text::non_numeric},
                                           EntryError{"72", shell::text::too_high}));

TEST_F(NeededCoinsTest, GradeScreenMenuAndCancel) {
    use_file(numbered_coins(2));
    keys.line("1");
    keys.line("1");
    EXPECT_THROW(run(reports::list_needed_coins), console::ScriptExhausted);
    EXPECT_EQ(at(20, 20, 35), "ENTER 01 TO LIST MISSING COINS ONLY");
    EXPECT_EQ(fg(20, 20), 14);
    EXPECT_EQ(at(12, 20, 33), "LIST COINS BELOW GRADE   (01-70) ");
    EXPECT_EQ(fg(12, 20), 15);
    s.close_all();
    open_master();

    // The question mark returns straight to the menu, so no further line is queued. The master
    // stays open, and the next run uses it without reopening.
    choose("?");
    EXPECT_TRUE(run(reports::list_needed_coins));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    // CANCEL goes back to the selection, not the menu.
    choose("71");
    keys.keys("\x1b");
    keys.line("");
    EXPECT_TRUE(run(reports::list_needed_coins));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(paper().empty());
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

}  // namespace
}  // namespace quarvel::testing
