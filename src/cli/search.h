// quarvel search and quarvel stats: finding records across the collection, and counts and
// totals per series; and the listing of selected records that search and needed share.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/command_line.h"
#include "exchange/record_list.h"
#include "exchange/selection.h"

namespace quarvel::cli {

using exchange::TableFormat;

struct SearchOptions {
    std::string text;
    std::optional<std::string> grade_below;  // 01 to 71, as the checklist takes it; 5 is 05
    std::optional<std::string> face_value;   // as the coin-file selection reads it
    TableFormat format = TableFormat::table;
    std::string output;
    bool with_blank = false;
    int columns = 80;  // the terminal's width, for the table
};

int run_search(const Context& ctx, const SearchOptions& options);

struct StatsOptions {
    TableFormat format = TableFormat::table;
    std::string output;
    int columns = 80;  // the terminal's width, for the table and the bar chart
};

int run_stats(const Context& ctx, const StatsOptions& options);

// Every record `selection` takes, file by file in master-file order, added to `list`; the
// collection is read whole under the read lock first.
void list_selected(const Context& ctx, const exchange::Selection& selection,
                   exchange::RecordList& list);

Run setup_search(CLI::App& sub);

Run setup_stats(CLI::App& sub);

}  // namespace quarvel::cli
