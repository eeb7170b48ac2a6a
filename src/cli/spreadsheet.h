// export --format xlsx: the coins and the per-series totals as a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/export.h"

namespace quarvel::cli {

// Writes the spreadsheet of `options` to its -o file or to standard output; returns how
// many blank records it left out. Names of descriptions that are not plain coin-file names
// are skipped and listed in `refused`.
long export_spreadsheet(const Context& ctx, const ExportOptions& options,
                        std::vector<std::string>& refused);

}  // namespace quarvel::cli
