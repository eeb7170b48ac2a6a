// The collection every straight run works on, and the program run around it: the whole
// menu from start-up to the quit box, with a look at the screen at each named wait.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program.h"
#include "support/harness.h"

namespace quarvel::testing {

class ScreenRun : public SessionTest {
  protected:
    ScreenRun() {
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(20, "SMALL CENT", "LINCOLN WHEAT", 1, "1909", "000001A2"),
                      description(2, "DIME", "MERCURY", 10, "1916", "000010A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 15.5f, 9.25f),
                                 coin("1860", "POINTED BUST", "04", 2, 7.5f, 4),
                                 coin("1864", "BRONZE L", "", 0, 0, 0)});
        write_coins("000001A2", numbered_coins(20, 1909));
        write_coins("000010A1", {coin("1916-D", "", "08", 1, 850, 600),
                                 coin("1942/1", "OVERDATE", "20", 1, 1200, 900)});
    }
    // A master file of `n` descriptions of one-record files, for listings of several pages.
    void many_files(int n) {
        std::vector<data::FileDescription> all;
        for (int i = 1; i <= n; ++i) {
            const std::string name =
                "0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "A1";
            all.push_back(description(1, "SERIES " + std::to_string(i), "PLAIN",
                                      static_cast<float>(i), std::to_string(1900 + i), name));
            write_coins(name, {coin(std::to_string(1900 + i), "", "20", 1, 2.5f * i, 1.0f * i)});
        }
        write_master(all);
    }
    // A look at the screen, kept as tests/screens/NAME, when the program next waits.
    void look(std::string name) { keys.snapshot(std::move(name)); }
    // A look at the screen a function leaves when it returns to the menu without waiting:
    // each call names the look of the next run of `key`'s function; "" takes none.
    void end_look(char key, std::string name) {
        auto& queue = end_names[key];
        queue.push_back(std::move(name));
        if (queue.size() > 1) return;
        shell::MenuFunction& fn = function_of(menu, key);
        fn = [this, key, inner = fn](shell::Session& ses) {
            inner(ses);
            auto& names = end_names[key];
            if (names.empty()) return;
            if (!names.front().empty()) ends.emplace_back(names.front(), ses.con.screen());
            names.erase(names.begin());
        };
    }
    // Quits from the main menu by the quit box's QUIT button.
    void quit() { keys.keys("Q\t\r"); }
    // Runs the program with every function of the menu; the script must end it; then
    // every look must match its kept screen.
    void run_whole() {
        try {
            EXPECT_EQ(run_program(menu), 0);
        } catch (const console::ScriptExhausted& e) {
            // The looks taken so far still say where the run went.
            ADD_FAILURE() << e.what();
        }
        expect_snapshots();
        for (const auto& [name, screen] : ends) EXPECT_TRUE(matches_screen_file(screen, name));
        for (const auto& [key, names] : end_names) {
            EXPECT_TRUE(names.empty()) << key << " ran fewer times than it has end looks";
        }
    }

    shell::MenuTable menu = program_menu();
    std::vector<std::pair<std::string, console::ScreenBuffer>> ends;
    std::map<char, std::vector<std::string>> end_names;
};

}  // namespace quarvel::testing
