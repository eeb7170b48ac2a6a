// quarvel backups: the listing of a collection's backups folder.
#pragma once

#include "cli/command.h"

namespace quarvel::cli {

// quarvel backups [--from DIR]
Run setup_backups(CLI::App& sub);

}  // namespace quarvel::cli
