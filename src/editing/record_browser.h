// The record browser of one coin file: 15 records a screen, paged forward with ENTER and
// back with X, handing over to change (C) and add (A) and taking the screen back after.
#pragma once

#include "shell/session.h"

namespace quarvel::editing {

inline constexpr const char* edit_one_file_title = "        EDIT ONE FILE         ";

// Main-menu key E: select a coin file and browse it.
void edit_one_file(shell::Session& s);

// The screen destination of print one file: the coin file is open as #2 and the headings
// are taken from the current FileDescription; browsing starts at record 1.
void browse_open_file(shell::Session& s);

}  // namespace quarvel::editing
