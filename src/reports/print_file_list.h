// Every FileDescription of the master file, one line each, on the screen with totals or
// on the printer.
#pragma once

#include "shell/session.h"

namespace quarvel::reports {

void print_file_list(shell::Session& s);

}  // namespace quarvel::reports
