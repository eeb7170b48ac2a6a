// Report Value (key R): what the whole collection, one coin file or every coin file of one
// face value cost and are worth, on the screen or the printer.
#pragma once

#include "shell/session.h"

namespace quarvel::reports {

void report_value(shell::Session& s);

}  // namespace quarvel::reports
