// quarvel needed: the coins still needed in every coin file, as the needed-coins list shows
// them, for a want list to take along.
#pragma once

#include <string>

#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/search.h"

namespace quarvel::cli {

struct NeededOptions : ListingOptions {
    std::string below;  // the grade limit, 01 to 71; 5 is 05
};

int run_needed(const Context& ctx, const NeededOptions& options);

Run setup_needed(CLI::App& sub);

}  // namespace quarvel::cli
