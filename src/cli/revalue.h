// `quarvel revalue`: new values for records, from a price list or by a percentage; checked in
// full before anything is written, then written all at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace quarvel::cli {

struct RevalueOptions {
    std::string input;                   // a price list (CSV), or "-" for ctx.in
    std::optional<std::string> percent;  // --percent P, as typed
    std::vector<std::string> files;      // --file F ...
    std::optional<std::string> denomination, series;
    bool dry_run = false;
};

int run_revalue(const Context& ctx, const RevalueOptions& options);

Run setup_revalue(CLI::App& sub);

}  // namespace quarvel::cli
