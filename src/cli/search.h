// quarvel search and quarvel stats: finding records across the collection, and counts and
// totals per series.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"

namespace quarvel::cli {

enum class TableFormat { table, csv, json };

struct SearchOptions {
    std::string text;
    std::optional<std::string> grade_below;  // two characters, as the checklist takes them
    std::optional<std::string> face_value;   // as the coin-file selection reads it
    TableFormat format = TableFormat::table;
    std::string output;
};

int run_search(const Job& ctx, const SearchOptions& options);

struct StatsOptions {
    TableFormat format = TableFormat::table;
    std::string output;
    int columns = 80;  // for the bar chart
};

int run_stats(const Job& ctx, const StatsOptions& options);

}  // namespace quarvel::cli
