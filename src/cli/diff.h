// quarvel diff: what changed between a backup and the collection now, or between two backups.
#pragma once

#include "cli/command.h"

namespace quarvel::cli {

// quarvel diff [A [B]] [--format text|csv|json]
Run setup_diff(CLI::App& sub);

}  // namespace quarvel::cli
