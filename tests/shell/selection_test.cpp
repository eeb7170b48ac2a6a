// The coin-file selection: lists of 15, the more-on-file question, item numbers and the
// three ways out.
#include "shell/selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>

#include "shell/control.h"
#include "shell/screens.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Runs the coin-file selection on scripted keys, then compares the file number it gives and the
// cells it draws. A test first calls collection, which writes and opens the master file, then
// queues its answers, then calls select, which reads them in order. What was chosen stays in
// selected for the checks that follow.
class SelectionTest : public SessionTest {
  protected:
    // `n` FileDescriptions of face value 25, with one of face value 0.5 and one blank
    // FileDescription in front.
    void collection(int n) {
        std::vector<data::FileDescription> v;
        // A file's number is its place in this vector counted from 1: HALF CENT is 1, the blank
        // one 2 and SERIES i is i + 2. The two in front keep file numbers apart from item numbers,
        // so returning the item number by mistake would fail the tests.
        v.push_back(description(4, "HALF CENT", "DRAPED BUST", 0.5f, "1800", "0000005A"));
        v.push_back(data::FileDescription::blank());
        for (int i = 1; i <= n; ++i) {
            v.push_back(description(i, "QUARTER", "SERIES " + std::to_string(i), 25, "1932",
                                    "Q" + std::to_string(i)));
        }
        write_master(v);
        open_master();
    }
    // False means the selection ended without a file. When it throws instead, the assignment never
    // happens and selected keeps its earlier value.
    bool select() {
        selected = shell::select_coin_file(s, "       PRINT ONE FILE       ");
        return selected.has_value();
    }
    std::optional<int> selected;
};

TEST_F(SelectionTest, FifteenFitOnOneScreen) {
    collection(15);
    keys.line("25");
    keys.line("15");
    ASSERT_TRUE(select());
    // Item 15 is SERIES 15, which is file 15 + 2 = 17.
    EXPECT_EQ(selected.value_or(0), 17);
    EXPECT_EQ(at(1, 4, 4), "ITEM");
    EXPECT_EQ(fg(1, 4), 11);
    // The headings take row 1, so item n stands on row n + 1 and the fifteenth on row 16.
    EXPECT_EQ(at(16, 5, 4), " 15 ");
    EXPECT_EQ(at(16, 35, 9), "SERIES 15");
    EXPECT_EQ(at(16, 65, 9), "1932   15");
    // The more-on-file question belongs on row 20; with exactly 15 files it must not be asked.
    EXPECT_EQ(row(20), std::string(80, ' '));
}

TEST_F(SelectionTest, QuestionAndListColours) {
    collection(16);
    keys.keys("25");  // typed, not yet entered
    // The script ends before Enter, so the selection throws while it waits for a key, and the
    // screen still shows the question as it stood.
    EXPECT_THROW(select(), console::ScriptExhausted);
    struct Cell {
        int row, col;
        const char* text;
        int fg, bg;
    };
    auto check = [&](std::initializer_list<Cell> cells) {
        for (const Cell& c : cells) {
            const int len = static_cast<int>(std::strlen(c.text));
            EXPECT_EQ(at(c.row, c.col, len), c.text) << c.row << "," << c.col;
            // Colours are compared cell by cell over the whole text, so the trailing blanks in the
            // expected strings check the colour of the padding too.
            for (int i = 0; i < len; ++i) {
                EXPECT_EQ(fg(c.row, c.col + i), c.fg) << c.text << " at " << c.col + i;
                EXPECT_EQ(bg(c.row, c.col + i), c.bg) << c.text << " at " << c.col + i;
            }
        }
    };
    // The typed answer starts where its prompt ends: the face value prompt is 29 characters from
    // column 20, so the answer is at column 49.
    check({{1, 25, "       PRINT ONE FILE       ", 0, 7},
           {12, 20, "1 = CENT, 50 = HALF DOLLAR, 100 = DOLLAR etc...", 11, 1},
           {22, 25, "press ENTER to return to menu", 15, 1},
           {10, 20, "FACE VALUE OF DESIRED SERIES ", 14, 1},
           {10, 49, "25", 15, 1}});
    EXPECT_EQ(bg(5, 5), 1);
    EXPECT_EQ(con.screen().border(), console::Colour::magenta);

    // The old script has run out. The new one has to be given the screen again before it is used.
    keys = {};
    keys.watch(&con.screen());
    keys.line("25");
    keys.keys("2");  // the page answer, not yet entered
    EXPECT_THROW(select(), console::ScriptExhausted);
    check({{1, 4, "ITEM", 11, 1},
           {1, 10, "DENOMINATION", 11, 1},
           {1, 65, "YEAR - RECORDS", 11, 1},
           {2, 5, " 1 ", 15, 1},
           {2, 10, "QUARTER             ", 14, 1},
           {2, 35, "SERIES 1 ", 14, 1},
           {2, 65, "1932   1 ", 14, 1},
           {20, 10, "MORE ON FILE  1=THIS SCREEN  2=NEXT SCREEN ", 15, 1},
           {20, 53, "2", 15, 1}});

    keys = {};
    keys.watch(&con.screen());
    keys.line("25");
    keys.line("2");
    keys.keys("1");  // the item, not yet entered
    EXPECT_THROW(select(), console::ScriptExhausted);
    // The headings are now 14, not the 11 they had on the full first screen.
    check({{1, 4, "ITEM", 14, 1},
           {1, 35, "SERIES", 14, 1},
           {2, 5, " 1 ", 15, 1},
           {2, 35, "SERIES 16", 14, 1},
           {23, 20, "ENTER ITEM NUMBER OF DESIRED FILE ", 14, 1},
           {23, 54, "1", 15, 1}});
    // Row 3 held item 2 of the first screen; blank, it shows that the old list was cleared before
    // the shorter one was drawn.
    EXPECT_EQ(row(3), std::string(80, ' '));
}

TEST_F(SelectionTest, SixteenAskMoreOnFile) {
    collection(16);
    keys.line("25");
    keys.line("2");  // next screen: the 16th alone, as item 1
    keys.line("1");
    ASSERT_TRUE(select());
    // Items are numbered afresh on each screen: item 1 of the second is the 16th quarter, so file
    // 16 + 2 = 18.
    EXPECT_EQ(selected.value_or(0), 18);
    EXPECT_EQ(at(2, 35, 9), "SERIES 16");
    EXPECT_EQ(fg(1, 4), 14);

    keys.line("25");
    keys.line("1");  // keep the first screen
    keys.line("15");
    ASSERT_TRUE(select());
    EXPECT_EQ(selected.value_or(0), 17);
}

TEST_F(SelectionTest, ThirtyOneGiveScreensOf15_15_1) {
    collection(31);
    keys.line("25");
    keys.line("2");
    keys.line("2");
    keys.line("2");  // only one item on the last screen
    // Closes the message box. The selection then starts again at the face value, so both page
    // answers have to be given once more to reach the last screen.
    keys.keys("\r");
    keys.line("25");
    keys.line("2");
    keys.line("2");
    keys.line("1");
    ASSERT_TRUE(select());
    EXPECT_EQ(selected.value_or(0), 33);
    EXPECT_EQ(at(2, 35, 9), "SERIES 31");
    // The message stays recorded although the second attempt succeeded.
    EXPECT_EQ(s.last_message, "ENTRY TOO HIGH");
}

TEST_F(SelectionTest, WrongPageAnswerListsTheSameFaceValueAgain) {
    collection(16);
    keys.line("25");
    keys.line("3");
    keys.keys("\r");  // OK in the message box
    // Answers the page question again, since no new face value is asked for. The next 1 is the
    // item, SERIES 1, which is file 3.
    keys.line("1");
    keys.line("1");
    ASSERT_TRUE(select());
    EXPECT_EQ(selected.value_or(0), 3);
    EXPECT_EQ(s.last_message, "ENTRY MUST BE 1 or 2");
}

TEST_F(SelectionTest, FaceValueMatching) {
    collection(2);
    struct Case {
        const char* face;
        int selected;
    };
    // Face values are matched as numbers, not as text, so .5 and 0.50 both find the half cent. 0
    // finds the blank description, file 2.
    for (Case c : {Case{".5", 1}, Case{"0.50", 1}, Case{"25.0", 3}, Case{"0", 2}}) {
        keys.line(c.face);
        keys.line("1");
        ASSERT_TRUE(select()) << c.face;
        EXPECT_EQ(selected.value_or(0), c.selected) << c.face;
    }
}

TEST_F(SelectionTest, EntryErrorsStartAgainAtTheFaceValue) {
    collection(3);
    struct Case {
        const char* face;
        const char* item;  // null: the face value itself is refused
        const char* message;
    };
    for (Case c : {Case{"2A", nullptr, "NON-NUMERIC ENTRY"},
                   Case{"7", nullptr, "NO FILES FOR THIS DENOMINATION"},
                   Case{"25", "0", "ENTRY LESS THAN 1"}, Case{"25", "4", "ENTRY TOO HIGH"},
                   Case{"25", "x", "NON-NUMERIC ENTRY"}}) {
        keys.line(c.face);
        // A refused face value never gets as far as the item question, so no item is queued for
        // it.
        if (c.item) keys.line(c.item);
        keys.keys("\r");
        keys.line("25");
        keys.line("2.5");  // item 2
        ASSERT_TRUE(select()) << c.message;
        EXPECT_EQ(s.last_message, c.message);
        EXPECT_EQ(selected.value_or(0), 4);
        // One beep for the one refusal. The fresh script below starts the count again, so each
        // case can expect exactly 1.
        EXPECT_EQ(keys.beeps(), 1);
        keys = {};
        keys.watch(&con.screen());
    }
}

TEST_F(SelectionTest, WaysOut) {
    collection(16);
    // At the face value, ? or an empty line makes the selection return nothing. At the later
    // questions the same answers throw BackToMenu instead, as the two cases below show.
    keys.line("?");
    EXPECT_FALSE(select());
    keys.line("");
    EXPECT_FALSE(select());
    keys.line("25");
    keys.line("?");
    EXPECT_THROW(select(), shell::BackToMenu);
    keys.line("25");
    keys.line("1");
    keys.line("");
    EXPECT_THROW(select(), shell::BackToMenu);
}

TEST_F(SelectionTest, DestinationBoxEscapeIsCancel) {
    collection(1);
    keys.keys("\x1b");
    using shell::Destination, shell::Destinations;
    EXPECT_EQ(shell::destination_box(s, Destinations::screen_or_printer), Destination::cancel);
    keys.keys("\x1b");
    EXPECT_EQ(shell::destination_box(s, Destinations::printer_only), Destination::cancel);
    // Tab moves to the second choice: cancel when only the printer is offered, the printer when
    // the screen is offered as well.
    keys.keys("\t\r");
    EXPECT_EQ(shell::destination_box(s, Destinations::printer_only), Destination::cancel);
    keys.keys("\r");
    EXPECT_EQ(shell::destination_box(s, Destinations::printer_only), Destination::printer);
    keys.keys("\t\r");
    EXPECT_EQ(shell::destination_box(s, Destinations::screen_or_printer), Destination::printer);
    // The box must leave the screen's colours and the hidden mouse pointer as the caller expects
    // them.
    EXPECT_EQ(con.screen().fg(), console::Colour::light_grey);
    EXPECT_EQ(con.screen().bg(), console::Colour::blue);
    EXPECT_FALSE(keys.mouse_visible());
}

}  // namespace
}  // namespace quarvel::testing
