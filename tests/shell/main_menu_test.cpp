// The main menu drawn cell for cell, its keys, the start-up dialogue, the quit box and the
// error trap.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "console/keys.h"
#include "shell/control.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using console::Colour;
using console::number_of;
using console::key::extended;

// Runs the program on a queue of scripted keys and checks what the menu, the start-up dialogue,
// the quit box and the error trap leave on the screen. Keys go in before run_program is called,
// and a script that runs out while the program still waits comes out as ScriptExhausted, which two
// tests use to stop on the trap's screen. Lambdas put into the menu table act as probes: they copy
// the screen or the session's state in mid-run, or throw to set off the trap. Two tests call the
// drawing and the trap directly instead, on a master file they open themselves.
class MainMenuTest : public SessionTest {
  protected:
    // One description is enough for start-up to reach the menu; the test of the missing-master
    // dialogue overwrites this file with an empty one.
    MainMenuTest() {
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    }
    // Q, Tab to QUIT, Enter.
    void quit() {
        keys.keys("q");
        // CONTINUE has the focus when the box opens, so without the Tab this Enter would go back
        // to the menu and the script would run out there.
        keys.keys("\t\r");
    }
};

TEST_F(MainMenuTest, DrawsFrameTextsAndClock) {
    shell::MenuTable none = menu_with({});
    std::string seen;
    // The function sees the menu as it was when its key came.
    function_of(none, 'P') = [&](shell::Session& ses) { seen = ses.con.screen().to_text(); };
    keys.idle();
    keys.keys("p");
    quit();
    EXPECT_EQ(run_program(none), 0);
    // If the probe never ran, rows would stay empty and the indexing below would read past its
    // end, so the test stops here.
    ASSERT_FALSE(seen.empty());
    std::vector<std::string> rows;
    // The split counts on the last row ending in a newline too: start then lands exactly on size()
    // and the loop ends.
    for (std::size_t start = 0; start < seen.size();) {
        std::size_t nl = seen.find('\n', start);
        rows.push_back(seen.substr(start, nl - start));
        start = nl + 1;
    }
    // These indices count from 0 while the screen counts from 1: rows[4].substr(14, 22) is row 5,
    // columns 15 to 36.
    EXPECT_EQ(rows[0].substr(32, 12), "QUARVEL v1.1");
    EXPECT_EQ(rows[4].substr(14, 22), " Print coin files     ");
    EXPECT_EQ(rows[16].substr(44, 23), " Quit Session          ");
    EXPECT_EQ(rows[20].substr(19, 42), " ON ALL SCREENS ENTER ? TO RETURN TO MENU ");
    EXPECT_EQ(rows[22].substr(11, 35), " BRANTOS  - COIN INVENTORY PROGRAM ");
    EXPECT_EQ(rows[21].substr(25, 25), " 12-22-2026  -  13:05:09 ");
    // The key just pressed is echoed in capitals at row 11, column 40, though the script sent a
    // small p.
    EXPECT_EQ(rows[10].substr(39, 1), "P");
}

// The waiting menu sleeps until its clock shows the next second, not a fixed short while.
TEST_F(MainMenuTest, WaitsUntilTheClockShowsTheNextSecond) {
    shell::MenuTable none = menu_with({});
    int waited = -2;
    // Read inside the function, while the latest wait is still the menu's own; the quit box's
    // waits come later and would replace it. The starting -2 remains if the function never runs,
    // and the check then fails.
    function_of(none, 'P') = [&](shell::Session&) { waited = keys.last_timeout(); };
    keys.idle();
    keys.keys("p");
    quit();
    EXPECT_EQ(run_program(none), 0);
    EXPECT_EQ(waited, clock.ms_until_next_second());
}

// The menu as its tables give it, every cell with its colours, after the clock has been
// shown once.
console::ScreenBuffer::Grid expected_menu() {
    console::ScreenBuffer::Grid g;
    for (auto& r : g)
        r.fill(console::Cell{' ', number_of(Colour::light_magenta), number_of(Colour::blue)});
    auto put = [&](int row, int col, std::uint8_t ch, Colour fg) {
        g[row - 1][col - 1] = console::Cell{ch, number_of(fg), number_of(Colour::blue)};
    };
    auto text = [&](int row, int col, std::string_view t, Colour fg) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(t[i]), fg);
        }
    };
    auto frame = [&](int top, int left, int bottom, int right, Colour fg) {
        put(top, left, 201, fg);
        put(top, right, 187, fg);
        put(bottom, left, 200, fg);
        put(bottom, right, 188, fg);
        for (int c = left + 1; c < right; ++c) put(top, c, 205, fg), put(bottom, c, 205, fg);
        for (int r = top + 1; r < bottom; ++r) put(r, left, 186, fg), put(r, right, 186, fg);
    };
    frame(2, 5, 20, 75, Colour::light_magenta);
    frame(3, 7, 19, 73, Colour::light_green);
    for (int r = 4; r <= 18; ++r) text(r, 9, std::string(63, ' '), Colour::light_green);
    text(1, 33, "QUARVEL v1.1", Colour::yellow);
    struct Item {
        int row, col;
        const char* text;
        int key_col;
    };
    for (Item i :
         {Item{5, 15, " Print coin files     ", 16}, Item{7, 15, " Edit Coin Files      ", 16},
          Item{9, 15, " Report Value         ", 16}, Item{11, 15, " List Needed Coins    ", 16},
          Item{13, 15, " Archive/Recall File  ", 16}, Item{15, 15, " Print Checklist      ", 22},
          Item{17, 15, " Print File List      ", 22}, Item{5, 45, " Sort One File         ", 46},
          Item{7, 45, " Sort Master File      ", 51}, Item{9, 45, " Edit File Description ", 56},
          Item{11, 45, " Delete One File       ", 53}, Item{13, 45, " Create New File       ", 53},
          Item{15, 45, " Merge Two Files       ", 52},
          Item{17, 45, " Quit Session          ", 46}}) {
        text(i.row, i.col, i.text, Colour::light_cyan);
        put(i.row, i.key_col, static_cast<std::uint8_t>(i.text[i.key_col - i.col]), Colour::yellow);
    }
    text(21, 20, " ON ALL SCREENS ENTER ? TO RETURN TO MENU ", Colour::yellow);
    text(23, 12, " BRANTOS  - COIN INVENTORY PROGRAM ", Colour::light_cyan);
    text(22, 26, " 12-22-2026  -  13:05:09 ", Colour::bright_white);
    return g;
}

// Cells that differ from the expected grid, as "row,col" for a readable failure.
std::string differences(const console::ScreenBuffer::Grid& got,
                        const console::ScreenBuffer::Grid& want) {
    // Stays empty when the grids agree, so the tests compare it with "". A difference at [10][39]
    // reads as "11,40 ".
    std::string out;
    for (int r = 0; r < console::screen_rows; ++r) {
        for (int c = 0; c < console::screen_cols; ++c) {
            if (!(got[r][c] == want[r][c])) {
                out += std::to_string(r + 1) + "," + std::to_string(c + 1) + " ";
            }
        }
    }
    return out;
}

TEST_F(MainMenuTest, EveryCellAndColour) {
    shell::MenuTable table = menu_with({});
    console::ScreenBuffer::Grid first{}, after_keys{};
    int runs = 0;
    function_of(table, 'P') = [&](shell::Session& ses) {
        (++runs == 1 ? first : after_keys) = ses.con.screen().grid();
        // A function leaves its own screen behind; the menu must draw itself anew.
        ses.con.colour(Colour::red, Colour::green);
        ses.con.clear();
    };
    keys.keys("p");
    // Unknown keys beep and change nothing but the echo; F1 echoes its zero and scan code.
    keys.extended(console::key::scan_f1);
    keys.keys("x\r\x1b");
    keys.idle();
    keys.keys("P");
    quit();
    EXPECT_EQ(run_program(table), 0);
    ASSERT_EQ(runs, 2);
    EXPECT_EQ(keys.beeps(), 4);

    auto want = expected_menu();
    want[10][39] = console::Cell{'P', number_of(Colour::bright_white), number_of(Colour::blue)};
    EXPECT_EQ(differences(first, want), "");
    want[10][40] = console::Cell{';', number_of(Colour::bright_white), number_of(Colour::blue)};
    EXPECT_EQ(differences(after_keys, want), "");
}

TEST_F(MainMenuTest, FrameCharactersAndColours) {
    open_master();
    shell::draw_main_menu(s, menu_with({}));
    const auto& scr = con.screen();
    EXPECT_EQ(scr.cell(2, 5).ch, 201);
    EXPECT_EQ(scr.cell(2, 75).ch, 187);
    EXPECT_EQ(scr.cell(20, 5).ch, 200);
    EXPECT_EQ(scr.cell(20, 75).ch, 188);
    EXPECT_EQ(scr.cell(2, 40).ch, 205);
    EXPECT_EQ(scr.cell(10, 5).ch, 186);
    EXPECT_EQ(scr.cell(2, 5).fg, number_of(Colour::light_magenta));
    EXPECT_EQ(scr.cell(3, 7).ch, 201);
    EXPECT_EQ(scr.cell(3, 7).fg, number_of(Colour::light_green));
    EXPECT_EQ(scr.cell(19, 73).ch, 188);
    // Hot-key letters in yellow over their items.
    struct Hot {
        int row, col;
        char key;
    };
    for (Hot h :
         {Hot{5, 16, 'P'}, Hot{15, 22, 'C'}, Hot{17, 22, 'F'}, Hot{7, 51, 'M'}, Hot{9, 56, 'D'},
          Hot{11, 53, 'O'}, Hot{13, 53, 'N'}, Hot{15, 52, 'T'}, Hot{17, 46, 'Q'}}) {
        EXPECT_EQ(scr.cell(h.row, h.col).ch, h.key) << h.key;
        EXPECT_EQ(scr.cell(h.row, h.col).fg, number_of(Colour::yellow)) << h.key;
    }
    EXPECT_EQ(scr.cell(5, 17).fg, number_of(Colour::light_cyan));
    EXPECT_EQ(scr.cell(5, 17).bg, number_of(Colour::blue));
}

TEST_F(MainMenuTest, LowerCaseKeysDispatchAndOthersBeep) {
    int ran = 0;
    shell::MenuTable table = menu_with({});
    function_of(table, 'P') = [&](shell::Session&) { ++ran; };
    keys.keys("x\r\x1b");
    keys.extended(console::key::scan_f1);
    keys.keys("e");  // not built: beeps like an unknown key
    keys.keys("p");
    quit();
    EXPECT_EQ(run_program(table), 0);
    EXPECT_EQ(ran, 1);
    // Three for x, Enter and Escape, one for F1 and one for e.
    EXPECT_EQ(keys.beeps(), 5);
}

TEST_F(MainMenuTest, QuitBoxContinueAndEscape) {
    shell::MenuTable table = menu_with({});
    keys.keys("Q\r");    // CONTINUE has the focus
    keys.keys("Q\x1b");  // no CANCEL button: Escape ends
    EXPECT_EQ(run_program(table), 0);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(con.screen().border(), Colour::black);
}

TEST_F(MainMenuTest, MissingMasterDialogue) {
    // An empty master file counts as missing, and the run leaves no such file behind, as the
    // exists check below shows.
    write_bytes(data::master_file_name, "");
    // The leading space is accepted: this answer counts as 1 and the dialogue asks again. Only the
    // 2 ends the run, with status 0.
    keys.line(" 1");
    keys.line("1");  // still missing: asked again
    keys.line("2");
    EXPECT_EQ(run_program(menu_with({})), 0);
    EXPECT_FALSE(exists(data::master_file_name));
    EXPECT_EQ(at(1, 1, 54), "MASTER FILE NOT FOUND. IF YOU ARE USING A SINGLE DRIVE");
    EXPECT_EQ(at(2, 1, 59), "SYSTEM, PLACE THE FILES DISK IN DRIVE A. PRESS 1 AND ENTER.");
    EXPECT_EQ(row(3), std::string(80, ' '));
    EXPECT_EQ(at(4, 1, 53), "IF YOU ARE USING A HARD DRIVE, THE FILE COINMSTR MUST");
    EXPECT_EQ(at(5, 1, 47), "BE COPIED TO YOUR HARD DRIVE. PRESS 2 AND ENTER");
    // The answer is read on the next line, with no prompt.
    EXPECT_EQ(at(6, 1, 2), "2 ");
    // Bright white on the background that was in force.
    EXPECT_EQ(fg(1, 1), 15);
    EXPECT_EQ(bg(1, 1), 0);
    EXPECT_EQ(bg(25, 80), 0);
}

TEST_F(MainMenuTest, ErrorTrapReportsAndReturnsToMenu) {
    shell::MenuTable table = menu_with({});
    bool reopened = false;
    function_of(table, 'P') = [](shell::Session& ses) {
        ses.close_all();
        throw data::Error{71};
    };
    function_of(table, 'E') = [&](shell::Session& ses) {
        reopened = ses.is_open(shell::Slot::master);
    };
    keys.keys("p");
    keys.line("");  // PRESS ENTER
    keys.keys("e");
    quit();
    EXPECT_EQ(run_program(table), 0);
    EXPECT_TRUE(reopened);
}

TEST_F(MainMenuTest, LibraryFailuresAlsoGoToTheTrap) {
    struct Case {
        std::function<void()> fail;
        const char* shown;
    };
    // Standard library exceptions carry no error number, so the trap has to give them one:
    // bad_alloc shows as 7, the out_of_range from substr(5) on a two-character string as 9, and
    // length_error as 14.
    for (const Case& c : {Case{[] { throw std::bad_alloc(); }, "# 7 "},
                          Case{[] { (void)std::string("AB").substr(5); }, "# 9 "},
                          Case{[] { throw std::length_error("long"); }, "# 14 "}}) {
        shell::MenuTable table = menu_with({});
        function_of(table, 'P') = [&](shell::Session&) { c.fail(); };
        bool reopened = false;
        function_of(table, 'E') = [&](shell::Session& ses) {
            reopened = ses.is_open(shell::Slot::master);
        };
        keys = {};
        // Assigning a fresh script also drops the link to the screen, so it is set again each
        // time.
        keys.watch(&con.screen());
        keys.keys("p");
        // No Enter is queued for the trap, so the run breaks off at its wait and the trap's screen
        // stays up to be read. The second script below adds the Enter and goes on to the menu.
        EXPECT_THROW(run_program(table), console::ScriptExhausted) << c.shown;
        EXPECT_EQ(at(12, 12, 34), "AN UNSPECIFIED ERROR HAS OCCURED. ");
        // The message fills columns 12 to 45, so the number starts at column 46; its length varies
        // with the digits.
        EXPECT_EQ(at(12, 46, static_cast<int>(std::strlen(c.shown))), c.shown);

        keys = {};
        keys.watch(&con.screen());
        keys.keys("p");
        keys.line("");
        keys.keys("e");
        quit();
        EXPECT_EQ(run_program(table), 0) << c.shown;
        EXPECT_TRUE(reopened) << c.shown;
    }
}

// The end by a signal is no failure: it passes the trap untouched, so the program ends at
// once instead of waiting on the trap's screen.
TEST_F(MainMenuTest, AnInterruptionPassesTheTrap) {
    shell::MenuTable table = menu_with({});
    function_of(table, 'P') = [](shell::Session&) { throw console::Interrupted{15}; };
    keys.keys("p");
    try {
        run_program(table);
        ADD_FAILURE() << "the interruption did not come out";
    } catch (const console::Interrupted& i) {
        EXPECT_EQ(i.signal_number, 15);
    }
    // Had the trap caught the interruption, its message would stand here.
    EXPECT_NE(at(12, 12, 34), "AN UNSPECIFIED ERROR HAS OCCURED. ");
}

TEST_F(MainMenuTest, ErrorTrapScreen) {
    open_master();
    // Queued before the call, because error_trap waits for Enter before it returns.
    keys.line("");
    shell::error_trap(s, 25);
    EXPECT_EQ(at(12, 12, 39), "AN UNSPECIFIED ERROR HAS OCCURED. # 25 ");
    EXPECT_EQ(at(13, 10, 35), "PRESS ENTER TO CONTINUE THE PROGRAM");
    EXPECT_TRUE(s.is_open(shell::Slot::master));
}

TEST_F(MainMenuTest, PrinterFailureGoesToTrap) {
    struct Case {
        int errno_value;
        const char* shown;
    };
    for (Case c : {Case{EPIPE, "# 25 "}, Case{ETIMEDOUT, "# 24 "}}) {
        paper_sink.lines.clear();
        // Two lines get through and the third fails, so the loop of five newlines below is cut
        // short by the exception.
        paper_sink.fail_after = 2;
        paper_sink.fail_errno = c.errno_value;
        shell::MenuTable table = menu_with({});
        function_of(table, 'P') = [](shell::Session& ses) {
            for (int i = 0; i < 5; ++i) ses.printer.newline();
        };
        keys = {};
        keys.watch(&con.screen());
        keys.keys("p");
        EXPECT_THROW(run_program(table), console::ScriptExhausted);
        EXPECT_EQ(at(12, 46, 5), c.shown);

        keys = {};
        keys.watch(&con.screen());
        // Emptied again so that the count of 2 below covers this run alone; the sink is still set
        // to fail, and the trap is met a second time.
        paper_sink.lines.clear();
        keys.keys("p");
        keys.line("");
        quit();
        EXPECT_EQ(run_program(table), 0);
        EXPECT_EQ(paper().size(), 2u);
        // The menu's title is back on the screen, so the program returned from the trap before it
        // quit.
        EXPECT_EQ(at(1, 33, 12), "QUARVEL v1.1");
    }
}

}  // namespace
}  // namespace quarvel::testing
