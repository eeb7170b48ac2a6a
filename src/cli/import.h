// quarvel import: records from a CSV file with the export's header, checked in full before
// anything is written, then written all at once (coin files first, master file last).
#pragma once

#include <string>

#include "cli/command.h"

namespace quarvel::cli {

struct ImportOptions {
    std::string input;  // a CSV file, or "-" for ctx.in
    std::string into;   // --into: every row goes to this described coin file
    bool dry_run = false;
};

int run_import(const Context& ctx, const ImportOptions& options);

}  // namespace quarvel::cli
