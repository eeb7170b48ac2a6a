// quarvel needed: the coins still needed in every coin file, as the needed-coins list shows
// them, for a want list to take along.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/search.h"

namespace quarvel::cli {

struct NeededOptions {
    std::string below;                      // the grade limit, 01 to 71; 5 is 05
    std::optional<std::string> face_value;  // only coin files of this face value
    TableFormat format = TableFormat::table;
    std::string output;
    bool with_blank = false;
    int columns = 80;  // the terminal's width, for the table
};

int run_needed(const Context& ctx, const NeededOptions& options);

Run setup_needed(CLI::App& sub);

}  // namespace quarvel::cli
