// quarvel import: records from a CSV file with the export's header, checked in full before
// anything is written, then written all at once (coin files first, master file last).
#pragma once

#include <string>

#include "cli/command.h"
#include "cli/command_line.h"
#include "exchange/import_rows.h"

namespace quarvel::cli {

struct ImportOptions : exchange::ImportChoices {
    std::string input;  // a CSV file, or "-" for ctx.in
    bool dry_run = false;
};

int run_import(const Context& ctx, const ImportOptions& options);

Run setup_import(CLI::App& sub);

}  // namespace quarvel::cli
