// The record browser: paging forward and back over files of one, two and three screens,
// the resume record after adding, the waits' keys, the empty file and the entry from P.
#include "editing/record_browser.h"

#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "reports/print_one_file.h"
#include "shell/numbers.h"

namespace quarvel::testing {
namespace {

// One record added by the add screen, dated as the numbered fixture records are.
std::string add_record(int n) {
    return fields(year(n), "ADDED", "12", "1", "2", "3");
}

struct Step {
    std::string keys;  // pressed at the previous wait
    int first;         // the screen's first record, shown at row 1
    bool end;          // end wait rather than page wait
};

struct Case {
    const char* name;
    int count;
    std::vector<Step> steps;
};

class RecordBrowserTest : public EditingTest {
  protected:
    // Checks the screen at a wait: row 1, the record lines, the heading's count.
    void expect_wait(const Step& step, int count, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(first_shown(), step.first);
        EXPECT_EQ(fg(1, 2), 14);
        EXPECT_EQ(bg(1, 2), 1);
        EXPECT_EQ(at_end_wait(), step.end);
        EXPECT_EQ(at_page_wait(), !step.end);
        EXPECT_EQ(at(1, 61, 11), shell::list_form(count) + "RECORDS");
        const int last = step.end ? count : step.first + 14;
        for (int r = 4; r <= 18; ++r) {
            const int n = step.first + r - 4;
            EXPECT_EQ(date_at(r), n <= last ? year(n) : "    ") << "row " << r;
        }
        EXPECT_EQ(at(20, 8, 22), " C = CHANGE COIN DATA ");
        EXPECT_EQ(fg(20, 9), 14);
        EXPECT_EQ(at(20, 32, 21), " A = ADD COIN RECORD ");
        EXPECT_EQ(fg(20, 33), 10);
        EXPECT_EQ(at(21, 45, 17), " X = BACK 1 PAGE ");
        // Each command line has its own foreground; the background stays blue.
        struct Mark {
            int row, col, fg;
        };
        for (Mark m : {Mark{20, 9, 14}, Mark{20, 33, 10}, Mark{20, 58, 11}, Mark{21, 16, 15},
                       Mark{21, 46, 14}}) {
            EXPECT_EQ(fg(m.row, m.col), m.fg) << "row " << m.row << " col " << m.col;
            EXPECT_EQ(bg(m.row, m.col), 1) << "row " << m.row << " col " << m.col;
        }
        EXPECT_EQ(at(20, 57, 14), " ? = MAIN MENU");
        // The end wait's MENU stands in the prompt colour over NEXT SCREEN.
        if (step.end) {
            EXPECT_EQ(fg(21, 25), 14);
        }
    }
};

TEST_F(RecordBrowserTest, PagesForwardAndBack) {
    const std::string added = add_record(19) + add_record(20) + add_record(21) + add_record(22) +
                              add_record(23) + add_record(24) + add_record(25) + "\r";
    const Case cases[] = {
        {"15 records", 15, {{"", 1, true}, {"X", 1, true}, {"z", 1, true}}},
        {"16 records",
         16,
         {{"", 1, false},
          {"\r", 16, true},
          {"X", 1, false},
          {std::string(1, up) + "q" + std::string(1, left), 1, false},
          {"\r", 16, true}}},
        {"31 records, lower case",
         31,
         {{"", 1, false},
          {"\r", 16, false},
          {"\r", 31, true},
          {"x", 16, false},
          {"x", 1, false},
          {"x", 1, false},
          {"\r", 16, false}}},
        {"18 records and 7 added at the end wait",
         18,
         {{"", 1, false},
          {"\r", 16, true},
          {"a" + added, 5, false},
          {"\r", 20, true},
          {"X", 1, false}}},
        {"20 records, A at the end wait", 20, {{"\r", 16, true}, {"A\r", 7, true}}},
    };
    for (const Case& c : cases) {
        std::string pressed;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            coin_file(c.count);
            pressed += c.steps[k].keys;
            ASSERT_TRUE(edit(pressed)) << c.name << " step " << k;
            expect_wait(c.steps[k], count_on_disk(),
                        std::string(c.name) + " step " + std::to_string(k));
        }
    }
}

// X on a one-screen file goes nowhere and must leave the screen's numbering alone: C then
// still picks the record under the pointer, and A resumes at record count - 13.
TEST_F(RecordBrowserTest, IgnoredBackKeyKeepsThePosition) {
    coin_file(15);
    ASSERT_TRUE(edit("Xc\r" + fields("", "CHANGED")));
    EXPECT_EQ(read_coins(std::string(coin_file_name)).at(0).variety.trimmed(), "CHANGED");
    EXPECT_EQ(read_coins(std::string(coin_file_name)).at(0).date.trimmed(), "1901");
    EXPECT_TRUE(at_end_wait());
    EXPECT_EQ(first_shown(), 1);

    coin_file(15);
    ASSERT_TRUE(edit("Xa\r"));
    EXPECT_TRUE(at_end_wait());
    EXPECT_EQ(first_shown(), 2);
}

TEST_F(RecordBrowserTest, AddedRecordsAreCountedOnDisk) {
    coin_file(18);
    ASSERT_TRUE(edit("\ra" + add_record(19) + add_record(20) + "\r"));
    EXPECT_EQ(count_on_disk(), 20);
    auto coins = read_coins(std::string(coin_file_name));
    ASSERT_EQ(coins.size(), 20u);
    EXPECT_EQ(coins[19].date.trimmed(), "1920");
    EXPECT_EQ(coins[19].variety.trimmed(), "ADDED");
}

TEST_F(RecordBrowserTest, WaysBackToTheMenuCloseTheCoinFile) {
    struct Way {
        const char* name;
        int count;
        std::string keys;
    };
    for (const Way& w :
         {Way{"ENTER at the end wait", 15, "\r"}, Way{"? at the end wait", 15, "?"},
          Way{"? at a page wait", 16, "?"}, Way{"ENTER then ? at the end wait", 16, "\r?"}}) {
        SCOPED_TRACE(w.name);
        coin_file(w.count);
        choose_file();
        script(w.keys);
        EXPECT_TRUE(run(editing::edit_one_file));
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
        EXPECT_EQ(keys.pending(), 0u);
    }
}

TEST_F(RecordBrowserTest, EmptyFileSaysSoFromBothEntries) {
    struct Entry {
        const char* name;
        shell::MenuFunction fn;
        std::string after_selection;  // SCREEN in the destination box for P
    };
    for (const Entry& e :
         {Entry{"E", editing::edit_one_file, ""}, Entry{"P", reports::print_one_file, "\r"}}) {
        SCOPED_TRACE(e.name);
        coin_file(0);
        choose_file();
        script(e.after_selection);
        ASSERT_TRUE(runs_out_of_keys(e.fn));
        EXPECT_NE(screen().find("NO RECORDS IN THIS FILE"), std::string::npos);
        choose_file();
        script(e.after_selection + "\r");
        EXPECT_TRUE(run(e.fn));
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
        EXPECT_EQ(keys.pending(), 0u);
    }
}

TEST_F(RecordBrowserTest, EnteredFromPrintChangesAndAdds) {
    coin_file(16);
    auto from_p = [&](std::string_view text) {
        keys.line("1");
        keys.line("1");
        keys.keys("\r");  // SCREEN
        script(text);
        return runs_out_of_keys(reports::print_one_file);
    };
    ASSERT_TRUE(from_p(""));
    expect_wait({"", 1, false}, 16, "first screen");

    coin_file(16);
    // A at the page wait comes back to that screen; C on record 16 redraws the last 15.
    ASSERT_TRUE(from_p("a" + add_record(17) + "\r" + "\rc\r" + fields("", "CHANGED")));
    expect_wait({"", 3, true}, 17, "after add and change");
    auto coins = read_coins(std::string(coin_file_name));
    ASSERT_EQ(coins.size(), 17u);
    EXPECT_EQ(coins[15].variety.trimmed(), "CHANGED");
    EXPECT_EQ(coins[15].date.trimmed(), "1916");
    EXPECT_EQ(coins[16].date.trimmed(), "1917");
}

TEST_F(RecordBrowserTest, LeavingTheSelectionOpensNothing) {
    coin_file(3);
    keys.line("");
    EXPECT_TRUE(run(editing::edit_one_file));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

}  // namespace
}  // namespace quarvel::testing
