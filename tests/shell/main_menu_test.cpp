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

using console::key::extended;

class MainMenuTest : public SessionTest {
  protected:
    MainMenuTest() {
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    }
    // Q, Tab to QUIT, Enter.
    void quit() {
        keys.keys("q");
        keys.keys("\t\r");
    }
};

TEST_F(MainMenuTest, DrawsFrameTextsAndClock) {
    shell::FunctionTable none;
    std::string seen;
    // The function sees the menu as it was when its key came.
    none[0] = [&](shell::Session& ses) { seen = ses.con.screen().to_text(); };
    keys.idle();
    keys.keys("p");
    quit();
    EXPECT_EQ(run_program(none), 0);
    ASSERT_FALSE(seen.empty());
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < seen.size();) {
        std::size_t nl = seen.find('\n', start);
        rows.push_back(seen.substr(start, nl - start));
        start = nl + 1;
    }
    EXPECT_EQ(rows[0].substr(32, 12), "QUARVEL v1.1");
    EXPECT_EQ(rows[4].substr(14, 22), " Print coin files     ");
    EXPECT_EQ(rows[16].substr(44, 23), " Quit Session          ");
    EXPECT_EQ(rows[20].substr(19, 42), " ON ALL SCREENS ENTER ? TO RETURN TO MENU ");
    EXPECT_EQ(rows[22].substr(11, 35), " BRANTOS  - COIN INVENTORY PROGRAM ");
    EXPECT_EQ(rows[21].substr(25, 25), " 12-22-2026  -  13:05:09 ");
    EXPECT_EQ(rows[10].substr(39, 1), "P");
}

TEST_F(MainMenuTest, FrameCharactersAndColours) {
    open_master();
    shell::draw_main_menu(s);
    const auto& scr = con.screen();
    EXPECT_EQ(scr.cell(2, 5).ch, 201);
    EXPECT_EQ(scr.cell(2, 75).ch, 187);
    EXPECT_EQ(scr.cell(20, 5).ch, 200);
    EXPECT_EQ(scr.cell(20, 75).ch, 188);
    EXPECT_EQ(scr.cell(2, 40).ch, 205);
    EXPECT_EQ(scr.cell(10, 5).ch, 186);
    EXPECT_EQ(scr.cell(2, 5).fg, 13);
    EXPECT_EQ(scr.cell(3, 7).ch, 201);
    EXPECT_EQ(scr.cell(3, 7).fg, 10);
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
        EXPECT_EQ(scr.cell(h.row, h.col).fg, 14) << h.key;
    }
    EXPECT_EQ(scr.cell(5, 17).fg, 11);
    EXPECT_EQ(scr.cell(5, 17).bg, 1);
}

TEST_F(MainMenuTest, LowerCaseKeysDispatchAndOthersBeep) {
    int ran = 0;
    shell::FunctionTable table;
    table[0] = [&](shell::Session&) { ++ran; };
    keys.keys("x\r\x1b");
    keys.extended(console::key::scan_f1);
    keys.keys("e");  // not built: beeps like an unknown key
    keys.keys("p");
    quit();
    EXPECT_EQ(run_program(table), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(keys.beeps(), 5);
}

TEST_F(MainMenuTest, QuitBoxContinueAndEscape) {
    shell::FunctionTable table;
    keys.keys("Q\r");    // CONTINUE has the focus
    keys.keys("Q\x1b");  // no CANCEL button: Escape ends
    EXPECT_EQ(run_program(table), 0);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(con.screen().border(), 0);
}

TEST_F(MainMenuTest, MissingMasterDialogue) {
    write_bytes(shell::master_file_name, "");
    keys.line(" 1");
    keys.line("1");  // still missing: asked again
    keys.line("2");
    EXPECT_EQ(run_program({}), 0);
    EXPECT_FALSE(exists(shell::master_file_name));
    EXPECT_EQ(at(1, 1, 54), "MASTER FILE NOT FOUND. IF YOU ARE USING A SINGLE DRIVE");
}

TEST_F(MainMenuTest, ErrorTrapReportsAndReturnsToMenu) {
    shell::FunctionTable table;
    bool reopened = false;
    table[0] = [](shell::Session& ses) {
        ses.close_all();
        throw data::Failure{71};
    };
    table[1] = [&](shell::Session& ses) { reopened = ses.is_open(1); };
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
    for (const Case& c : {Case{[] { throw std::bad_alloc(); }, "# 7 "},
                          Case{[] { (void)std::string("AB").substr(5); }, "# 9 "},
                          Case{[] { throw std::length_error("long"); }, "# 14 "}}) {
        shell::FunctionTable table;
        table[0] = [&](shell::Session&) { c.fail(); };
        bool reopened = false;
        table[1] = [&](shell::Session& ses) { reopened = ses.is_open(1); };
        keys = {};
        keys.watch(&con.screen());
        keys.keys("p");
        EXPECT_THROW(run_program(table), console::ScriptExhausted) << c.shown;
        EXPECT_EQ(at(12, 12, 34), "AN UNSPECIFIED ERROR HAS OCCURED. ");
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

TEST_F(MainMenuTest, ErrorTrapScreen) {
    open_master();
    keys.line("");
    shell::error_trap(s, 25);
    EXPECT_EQ(at(12, 12, 39), "AN UNSPECIFIED ERROR HAS OCCURED. # 25 ");
    EXPECT_EQ(at(13, 10, 35), "PRESS ENTER TO CONTINUE THE PROGRAM");
    EXPECT_TRUE(s.is_open(1));
}

TEST_F(MainMenuTest, PrinterFailureGoesToTrap) {
    paper_sink.fail_after = 2;
    paper_sink.fail_errno = EPIPE;
    shell::FunctionTable table;
    table[0] = [](shell::Session& ses) {
        for (int i = 0; i < 5; ++i) ses.printer.newline();
    };
    keys.keys("p");
    keys.line("");
    quit();
    EXPECT_EQ(run_program(table), 0);
    EXPECT_EQ(paper().size(), 2u);
}

}  // namespace
}  // namespace quarvel::testing
