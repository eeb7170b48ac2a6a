// The command-line registrations of the open-data subcommands: export, import, check,
// backup, restore, search, stats and needed.
#pragma once

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_export(CLI::App& sub);
Run setup_import(CLI::App& sub);
Run setup_check(CLI::App& sub);
Run setup_backup(CLI::App& sub);
Run setup_restore(CLI::App& sub);
Run setup_search(CLI::App& sub);
Run setup_stats(CLI::App& sub);
Run setup_needed(CLI::App& sub);

}  // namespace quarvel::cli
