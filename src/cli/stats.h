// quarvel stats: counts and totals per series, grades and a bar chart of value.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/options.h"

namespace quarvel::cli {

struct StatsOptions {
    TableFormat format = TableFormat::table;
    std::string output;
    int columns = 80;  // the terminal's width, for the table and the bar chart
};

int run_stats(const Context& ctx, const StatsOptions& options);

Run setup_stats(CLI::App& sub);

}  // namespace quarvel::cli
