// quarvel import: records from a CSV file with the export's header, checked in full before
// anything is written, then written all at once (coin files first, master file last).
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"
#include "data/settings.h"

namespace quarvel::cli {

struct ImportOptions {
    std::string input;  // a CSV file, or "-" for ctx.in
    std::string into;   // --into: every row goes to this described coin file
    bool dry_run = false;
    bool allow_duplicates = false;  // rows equal to records already there are added again
    // The drive-folder settings: a new coin file never takes one of these names.
    std::vector<std::string> drive_folders = {data::default_drive_a, data::default_drive_b};
};

int run_import(const Context& ctx, const ImportOptions& options);

Run setup_import(CLI::App& sub);

}  // namespace quarvel::cli
