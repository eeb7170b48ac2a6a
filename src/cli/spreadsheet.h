// export --format xlsx: the coins and the per-series totals as a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/export.h"

namespace quarvel::cli {

// Writes the spreadsheet of `options` to its -o file or to standard output; what it passed
// over is kept in `walk`.
void export_spreadsheet(const Context& ctx, const ExportOptions& options, ExportWalk& walk);

}  // namespace quarvel::cli
