// The screen's printing rules: wrapping, scrolling, the column rule, clearing in the
// current background.
#include "console/screen_buffer.h"

#include <gtest/gtest.h>

namespace quarvel::console {
namespace {

// Each case prints through a fresh 80 by 25 screen and reads back the cursor, a row's text or
// single cells. Rows and columns count from 1, while row_text gives a string indexed from 0. The
// cursor and current colours carry over from call to call, so the order of calls decides each
// expected value.
TEST(ScreenBuffer, ColumnRuleContinuesOnTheNextLine) {
    ScreenBuffer s;
    s.locate(3, 1);
    s.print("ABCDEFGHIJ");  // cursor at column 11
    s.tab(5);
    s.print("X");
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.row_text(4).substr(4, 1), "X");
    s.tab(6);  // the current column: stays
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 6);
}

// A column passed by one is passed; the column where the cursor stands is not.
TEST(ScreenBuffer, ColumnRuleAtTheEdges) {
    struct Case {
        int cursor_col, tab_col, row, col;
    };
    for (const Case& c :
         {Case{11, 10, 4, 10}, Case{11, 11, 3, 11}, Case{11, 12, 3, 12}, Case{2, 1, 4, 1}}) {
        ScreenBuffer s;
        s.locate(3, c.cursor_col);
        s.tab(c.tab_col);
        EXPECT_EQ(s.row(), c.row) << c.cursor_col << " to " << c.tab_col;
        EXPECT_EQ(s.col(), c.col) << c.cursor_col << " to " << c.tab_col;
    }
}

// A full row leaves the cursor on that row, so the newline goes from 5 to 6 and not to 7. The wrap
// happens when the next character comes, as with the c below.
TEST(ScreenBuffer, EightyCharactersThenNewlineMovesOnce) {
    ScreenBuffer s;
    s.locate(5, 1);
    s.print(std::string(80, '='));
    EXPECT_EQ(s.row(), 5);
    s.newline();
    EXPECT_EQ(s.row(), 6);
    EXPECT_EQ(s.col(), 1);
    s.locate(7, 79);
    s.print("abc");
    EXPECT_EQ(s.row_text(7).substr(78), "ab");
    EXPECT_EQ(s.row_text(8).substr(0, 1), "c");
}

TEST(ScreenBuffer, WritingPastTheLastRowScrolls) {
    ScreenBuffer s;
    s.set_colour(Colour::light_grey, Colour::blue);
    s.clear();
    s.locate(1, 1);
    s.print("TOP");
    s.locate(25, 1);
    s.print("BOTTOM");
    s.newline();
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(s.row_text(24).substr(0, 6), "BOTTOM");
    EXPECT_EQ(s.row_text(1).substr(0, 3), "   ");
    // The row scrolled in takes the current background, here blue as 1.
    EXPECT_EQ(s.cell(25, 1).bg, 1);
    // 80 characters on row 25 alone do not scroll.
    s.locate(25, 1);
    s.print(std::string(80, 'x'));
    EXPECT_EQ(s.row_text(24).substr(0, 6), "BOTTOM");
}

TEST(ScreenBuffer, ClearFillsWithTheCurrentBackground) {
    ScreenBuffer s;
    s.set_colour(Colour::yellow, Colour::red);
    s.clear();
    EXPECT_EQ(s.cell(13, 40).bg, 4);
    EXPECT_EQ(s.cell(13, 40).ch, ' ');
    EXPECT_EQ(s.row(), 1);
    s.set_fg(Colour::green);  // foreground alone
    s.print("A");
    EXPECT_EQ(s.cell(1, 1).fg, 2);
    EXPECT_EQ(s.cell(1, 1).bg, 4);
}

TEST(ScreenBuffer, ControlBytesShowAsBlanks) {
    ScreenBuffer s;
    // The length is given because the text holds a zero byte, and the literal is split so that B
    // is not read as a hex digit of \x07.
    s.print(
        std::string("A\0\x07"
                    "B",
                    4));
    EXPECT_EQ(s.row_text(1).substr(0, 4), "A  B");
    // The cell keeps the byte itself; only row_text turns it into a blank.
    EXPECT_EQ(s.cell(1, 2).ch, 0);
    EXPECT_EQ(s.col(), 5);
}

}  // namespace
}  // namespace quarvel::console
