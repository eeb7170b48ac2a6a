// Line input and the ChoiceBox over the scripted backend.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_backend.h"

namespace quarvel::console {
namespace {

class ConsoleTest : public ::testing::Test {
  protected:
    ScriptedBackend keys;
    Console con{keys};
    Button box3() {
        return con.choice_box("LIST TO;|", {12, 10, 17, 70}, "SCREEN", "PRINTER", "CANCEL");
    }
};

TEST_F(ConsoleTest, LineInputEchoesAndKeepsBlanks) {
    con.locate(10, 20);
    keys.keys(" 25 ");
    keys.extended(key::scan_up);
    keys.keys("\r");
    EXPECT_EQ(con.read_line(), " 25 ");
    EXPECT_EQ(con.screen().row_text(10).substr(19, 4), " 25 ");
    EXPECT_EQ(con.screen().row(), 11);
}

TEST_F(ConsoleTest, BackspaceAndEscapeEdit) {
    con.locate(5, 1);
    keys.keys("ABC\b\bX");
    keys.keys("\r");
    EXPECT_EQ(con.read_line(), "AX");
    EXPECT_EQ(con.screen().row_text(5).substr(0, 3), "AX ");
    keys.keys("junk\x1bok\r");
    EXPECT_EQ(con.read_line(), "ok");
}

TEST_F(ConsoleTest, BackspaceStepsBackAcrossTheWrap) {
    con.locate(3, 78);
    keys.keys("abcd\b\bx\r");
    EXPECT_EQ(con.read_line(), "abx");
    // "d" went to row 4 and was taken back; "c" stood in column 80 and "x" took its place.
    EXPECT_EQ(con.screen().row_text(3).substr(77), "abx");
    EXPECT_EQ(con.screen().row_text(4).substr(0, 1), " ");
}

TEST_F(ConsoleTest, BackspaceAtColumn80ErasesColumn80) {
    con.locate(3, 78);
    keys.keys("abc\b\r");
    EXPECT_EQ(con.read_line(), "ab");
    EXPECT_EQ(con.screen().row_text(3).substr(76), " ab ");
}

TEST_F(ConsoleTest, EscapeTakesTheEchoOffTheScreen) {
    con.print_at(7, 1, "NAME ");
    keys.keys("junk\x1b");
    keys.keys("ok\r");
    EXPECT_EQ(con.read_line(), "ok");
    EXPECT_EQ(con.screen().row_text(7).substr(0, 10), "NAME ok   ");
}

TEST_F(ConsoleTest, LongLineWrapsAndStopsAt255) {
    con.locate(1, 70);
    keys.keys(std::string(300, 'z'));
    keys.keys("\r");
    EXPECT_EQ(con.read_line().size(), 255u);
    EXPECT_EQ(con.screen().row_text(2).substr(0, 3), "zzz");
}

// Left, Right, Home, End and Delete edit within the field; Enter takes the whole text
// wherever the editing position stands.
TEST_F(ConsoleTest, EditingKeysWithinTheField) {
    const std::string left = key::extended(key::scan_left), right = key::extended(key::scan_right),
                      home = key::extended(key::scan_home), end = key::extended(key::scan_end),
                      del = key::extended(key::scan_delete);
    struct Case {
        std::vector<std::string> keys;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"1", "9", "9", left, left, "0"}, "1099"},
        {{"A", "C", left, "B", end, "D"}, "ABCD"},
        {{"B", "C", home, "A"}, "ABC"},
        {{"A", "X", "B", left, left, del}, "AB"},
        {{"A", "B", del, right, right}, "AB"},  // nothing under the end, nothing past it
        {{"A", "B", "C", left, "\b"}, "AC"},
        {{left, "\b", home, del, "Q"}, "Q"},  // at the start: nothing before it
        {{"A", "B", home, "\x1b", "Z"}, "Z"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& k : c.keys)
            shown += (k.size() == 2 ? "<" + std::to_string(k[1]) + ">" : k);
        SCOPED_TRACE(shown);
        con.clear();
        con.print_at(7, 1, "NAME ");
        for (const auto& k : c.keys) {
            if (k.size() == 2) {
                keys.extended(static_cast<unsigned char>(k[1]));
            } else {
                keys.keys(k);
            }
        }
        keys.keys("\r");
        EXPECT_EQ(con.read_line(), c.text);
        EXPECT_EQ(con.screen().row_text(7).substr(0, 12),
                  ("NAME " + c.text + "       ").substr(0, 12));
        EXPECT_EQ(con.screen().row(), 8);
        EXPECT_EQ(con.screen().col(), 1);
    }
}

TEST_F(ConsoleTest, InsertingAndDeletingAcrossTheWrap) {
    con.locate(3, 78);
    // "abcd": c in column 80, d on row 4. Home, "X": every character moves on one place.
    keys.keys("abcd");
    keys.extended(key::scan_home);
    keys.keys("X");
    keys.keys("\r");
    EXPECT_EQ(con.read_line(), "Xabcd");
    EXPECT_EQ(con.screen().row_text(3).substr(77), "Xab");
    EXPECT_EQ(con.screen().row_text(4).substr(0, 3), "cd ");
    // Deleting the first character moves them back and blanks the last place.
    con.locate(10, 79);
    keys.keys("abc");
    keys.extended(key::scan_home);
    keys.extended(key::scan_delete);
    keys.keys("\r");
    EXPECT_EQ(con.read_line(), "bc");
    EXPECT_EQ(con.screen().row_text(10).substr(78), "bc");
    EXPECT_EQ(con.screen().row_text(11).substr(0, 1), " ");
}

TEST_F(ConsoleTest, InsertingAtTheFootScrollsAndKeepsTheFieldTogether) {
    con.print_at(25, 70, "AT FOOT ");
    keys.keys("12345");
    keys.extended(key::scan_home);
    keys.keys("0");
    keys.keys("\r");
    EXPECT_EQ(con.read_line(), "012345");
    // "4" went past column 80 of the last row and scrolled the screen; Enter scrolled it
    // once more. The field stays whole across the two rows.
    EXPECT_EQ(con.screen().row_text(23).substr(69), "AT FOOT 012");
    EXPECT_EQ(con.screen().row_text(24).substr(0, 4), "345 ");
}

// Ctrl+L redraws and is never taken as a key: not typed into a line, no beep at a menu.
TEST_F(ConsoleTest, CtrlLRedrawsAndIsNoKey) {
    keys.keys(
        "AB\x0c"
        "C\r");
    EXPECT_EQ(con.read_line(), "ABC");
    EXPECT_EQ(keys.redraws(), 1);
    keys.keys("\x0c");
    EXPECT_EQ(con.read_key(0), "");
    keys.keys("\x0cQ");
    EXPECT_EQ(con.read_key(-1), "Q");
    EXPECT_EQ(keys.redraws(), 3);
    EXPECT_EQ(keys.beeps(), 0);
}

// Clicks are reported only while a box with buttons waits, so the terminal's own text
// selection works on every other screen.
TEST_F(ConsoleTest, ClicksReportedOnlyWhileABoxWaits) {
    keys.keys("x\r");
    con.read_line();
    keys.keys("\t\r");
    EXPECT_EQ(box3(), Button::second);
    EXPECT_FALSE(keys.clicks_reported());
    keys.keys("y\r");
    con.read_line();
    EXPECT_EQ(keys.clicks_reported_at_polls(),
              (std::vector<bool>{false, false, true, true, false, false}));
}

TEST_F(ConsoleTest, ChoiceBoxKeys) {
    struct Case {
        std::string script;
        Button result;
    };
    for (const Case& c : {Case{"\r", Button::first}, Case{" ", Button::first},
                          Case{"\t\t\r", Button::third}, Case{"\t\t\t\r", Button::first},
                          Case{"\x1b", Button::third}, Case{"x\t\r", Button::second}}) {
        keys.keys(c.script);
        EXPECT_EQ(box3(), c.result) << c.script;
    }
    keys.extended(key::scan_shift_tab);
    keys.keys("\r");
    EXPECT_EQ(box3(), Button::third);
}

TEST_F(ConsoleTest, EscapeWithoutCancelGivesZero) {
    keys.keys("\x1b");
    EXPECT_EQ(con.choice_box("", {12, 10, 14, 70}, "CONTINUE", "QUIT", ""), Button::none);
    keys.keys("\x1b");
    EXPECT_EQ(con.choice_box("", {12, 10, 17, 70}, "PRINTER", "cancel", ""), Button::second);
}

TEST_F(ConsoleTest, ChoiceBoxRestoresTheScreenAndShowsTheMessage) {
    con.colour(Colour::light_cyan, Colour::blue);
    con.clear();
    con.print_at(13, 20, "UNDERNEATH");
    auto before = con.screen().grid();
    keys.keys("\r");
    EXPECT_EQ(con.choice_box("NON-NUMERIC ENTRY", {18, 20, 22, 60}, "OK", "", ""), Button::first);
    EXPECT_EQ(keys.last_presented().row_text(19).substr(31, 17), "NON-NUMERIC ENTRY");
    EXPECT_EQ(con.screen().grid(), before);
    EXPECT_EQ(con.screen().fg(), Colour::light_cyan);
}

TEST_F(ConsoleTest, ChoiceBoxLeavesTheCursorWhereItWas) {
    // A full row leaves the cursor waiting to wrap; after the box the next text still
    // starts the next row instead of overwriting column 80.
    con.print_at(5, 1, std::string(80, '-'));
    keys.keys("\r");
    con.choice_box("NOTE", {18, 20, 22, 60}, "OK", "", "");
    con.print("X");
    EXPECT_EQ(con.screen().row_text(5), std::string(80, '-'));
    EXPECT_EQ(con.screen().row_text(6).substr(0, 1), "X");
}

TEST_F(ConsoleTest, ClickChoosesAButton) {
    keys.keys("\x1b");  // placeholder so the box draws before we look
    box3();
    const auto& shown = keys.last_presented();
    std::string buttons = shown.row_text(16);
    int col = static_cast<int>(buttons.find("PRINTER")) + 1;
    keys.click(16, col);
    EXPECT_EQ(box3(), Button::second);
    keys.click(3, 3);  // outside every button: ignored
    keys.keys("\r");
    EXPECT_EQ(box3(), Button::first);
}

TEST_F(ConsoleTest, RefusedBoxes) {
    EXPECT_EQ(con.choice_box("", {1, 10, 14, 70}, "A", "", ""), Button::none);
    EXPECT_EQ(con.choice_box("", {12, 10, 13, 70}, "A", "", ""), Button::none);
    EXPECT_EQ(con.choice_box("", {12, 0, 14, 70}, "A", "", ""), Button::none);
    EXPECT_EQ(con.choice_box("", {12, 10, 26, 70}, "A", "", ""), Button::none);
    // 3 + (6 + 7) = 16 columns needed for one button "SCREEN".
    EXPECT_EQ(con.choice_box("", {12, 10, 14, 24}, "SCREEN", "", ""), Button::none);
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ConsoleTest, EmptySecondCaptionDropsTheThird) {
    // The CANCEL that was dropped cannot answer Escape; Tab has nowhere else to go.
    keys.keys("\x1b");
    EXPECT_EQ(con.choice_box("", {12, 10, 17, 70}, "YES", "", "CANCEL"), Button::none);
    EXPECT_EQ(keys.last_presented().row_text(16).find("CANCEL"), std::string::npos);
    keys.keys("\t\r");
    EXPECT_EQ(con.choice_box("", {12, 10, 17, 70}, "YES", "", "CANCEL"), Button::first);
}

TEST_F(ConsoleTest, MessageLinesAreCentredEachOnItsOwnRow) {
    keys.keys("\r");
    EXPECT_EQ(con.choice_box("FIRST LINE|2|", {12, 10, 17, 70}, "OK", "", ""), Button::first);
    const auto& shown = keys.last_presented();
    // Columns 11 to 69 inside the frame: 59 places.
    EXPECT_EQ(shown.row_text(13).substr(34, 10), "FIRST LINE");
    EXPECT_EQ(shown.row_text(14).substr(38, 3), " 2 ");
    EXPECT_EQ(shown.row_text(15).substr(10, 59), std::string(59, ' '));
}

TEST_F(ConsoleTest, JustWideEnoughIsShown) {
    // 3 + (6 + 7) = 16 columns: exactly enough.
    keys.keys("\r");
    EXPECT_EQ(con.choice_box("", {12, 10, 14, 25}, "SCREEN", "", ""), Button::first);
    EXPECT_NE(keys.last_presented().row_text(13).find("SCREEN"), std::string::npos);
    // Three rows are enough, two are not.
    keys.keys("\r");
    EXPECT_EQ(con.choice_box("", {2, 1, 4, 80}, "A", "B", "C"), Button::first);
}

TEST_F(ConsoleTest, EmptyFirstCaptionIsOk) {
    keys.keys("\x1b");
    EXPECT_EQ(con.choice_box("M", {12, 10, 17, 70}, "", "", ""), Button::none);
    EXPECT_NE(keys.last_presented().row_text(16).find("OK"), std::string::npos);
}

}  // namespace
}  // namespace quarvel::console
