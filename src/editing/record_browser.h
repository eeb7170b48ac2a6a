// The record browser of one coin file: 15 records a screen, paged forward with ENTER and
// back with X, handing over to change (C) and add (A) and taking the screen back after.
#pragma once

#include "shell/coin_file.h"
#include "shell/session.h"

namespace quarvel::editing {

inline constexpr const char* edit_one_file_title = "        EDIT ONE FILE         ";

// Main-menu key E: select a coin file and browse it.
void edit_one_file(shell::Session& s);

// Browses a coin file from its first record; the screen destination of print one file.
void browse(shell::Session& s, shell::OpenCoinFile& f);

}  // namespace quarvel::editing
