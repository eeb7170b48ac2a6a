// quarvel backups: the listing of a collection's backups folder, what each backup holds and
// what changed since the one before it.
#pragma once

#include "cli/command.h"

namespace quarvel::cli {

// quarvel backups [--from DIR] [--format table|csv|json]
Run setup_backups(CLI::App& sub);

}  // namespace quarvel::cli
