// quarvel restore: a backup into a new or empty folder, or one coin file into the collection.
#pragma once

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_restore(CLI::App& sub);

}  // namespace quarvel::cli
