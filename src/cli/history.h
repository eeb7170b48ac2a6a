// quarvel history: the collection's records, coins, cost and value at each backup, a line per
// local calendar day.
#pragma once

#include "cli/command.h"

namespace quarvel::cli {

// quarvel history [--from DIR] [--format table|csv|json]
Run setup_history(CLI::App& sub);

}  // namespace quarvel::cli
