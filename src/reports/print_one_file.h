// Print coin files (main-menu key P): one coin file as a paged printed listing, or on the
// screen in the record browser.
#pragma once

#include "shell/session.h"

namespace quarvel::reports {

inline constexpr const char* print_one_file_title = "       PRINT ONE FILE       ";

void print_one_file(shell::Session& s);

}  // namespace quarvel::reports
