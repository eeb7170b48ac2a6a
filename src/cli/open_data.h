// The command-line registrations of the open-data subcommands: export, import, check,
// backup, restore, search, stats and needed.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/search.h"

namespace quarvel::cli {

Run setup_export(CLI::App& sub);
Run setup_import(CLI::App& sub);
Run setup_check(CLI::App& sub);
Run setup_backup(CLI::App& sub);
Run setup_restore(CLI::App& sub);
Run setup_search(CLI::App& sub);
Run setup_stats(CLI::App& sub);
Run setup_needed(CLI::App& sub);

// The width the text tables fit: COLUMNS when it is a number of 40 or more, else the width of
// the terminal standard output goes to, else 80.
int terminal_columns(const Context& ctx);
// --format table|csv|json, in any case, into `target`.
void add_table_format(CLI::App& sub, TableFormat& target, const std::string& help);

}  // namespace quarvel::cli
