// Start-up, the main menu with its dispatch, the quit box, the end sequence and the error
// trap: the spine every function returns to.
#pragma once

#include <array>
#include <functional>

#include "shell/session.h"

namespace quarvel::shell {

using MenuFunction = std::function<void(Session&)>;
// The thirteen functions of the menu keys "PERLACFSMDONT", in that order; Quit is the
// shell's own. An empty entry is a function not built, whose key beeps like any other.
using FunctionTable = std::array<MenuFunction, 13>;

// Runs start-up and the main menu until the user quits; returns the exit status. A
// failure before the error trap is installed propagates to the caller.
int run_program(Session& s, const FunctionTable& functions);

// Pieces, for tests.
void draw_main_menu(Session& s);
// Start-up steps 3 and 4: opens the master file, asking for it while it is missing.
// Returns false when the user chose to end.
bool open_master_at_start(Session& s);
void error_trap(Session& s, int number);

}  // namespace quarvel::shell
