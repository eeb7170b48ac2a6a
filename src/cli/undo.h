// quarvel undo [BACKUP] [--dry-run]: the collection made what a backup holds.
#pragma once

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_undo(CLI::App& sub);

}  // namespace quarvel::cli
