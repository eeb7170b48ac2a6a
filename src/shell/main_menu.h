// Start-up, the main menu with its dispatch, the quit box, the end sequence and the error
// trap: the spine every function returns to.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "shell/session.h"

namespace quarvel::shell {

using MenuFunction = std::function<void(Session&)>;

// One item of the main menu: its key, where its bar stands, and what it runs.
struct MenuEntry {
    char key;                // the letter that runs it, shown again where it first stands
    int row, col;            // where the bar starts
    std::string_view label;  // a blank, then the name
    MenuFunction function;   // empty: not built, and its key beeps like an unknown one
};
using MenuTable = std::vector<MenuEntry>;

// Quit is the shell's own item; the table holds the others.
inline constexpr char quit_key = 'Q';

// Runs start-up and the main menu until the user quits; returns the exit status. A
// failure before the error trap is installed propagates to the caller.
int run_program(Session& s, const MenuTable& menu);

// Pieces, for tests.
void draw_main_menu(Session& s, const MenuTable& menu);
// Opens the master file at start-up, asking for it while it is missing.
// Returns false when the user chose to end.
bool open_master_at_start(Session& s);
void error_trap(Session& s, int number);

}  // namespace quarvel::shell
