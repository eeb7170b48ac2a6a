// The coins of one coin file still needed below a chosen grade, record by record, on the
// screen or the printer.
#pragma once

#include "shell/session.h"

namespace quarvel::reports {

void list_needed_coins(shell::Session& s);

}  // namespace quarvel::reports
