// quarvel check: the data layer's collection check, one line a finding.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"
#include "data/settings.h"

namespace quarvel::cli {

struct CheckOptions {
    std::vector<std::string> drive_folders = {data::default_drive_a, data::default_drive_b};
};

// 0 when clean, 1 when something was found; changes nothing.
int run_check(const Context& ctx, const CheckOptions& options);

Run setup_check(CLI::App& sub);

}  // namespace quarvel::cli
