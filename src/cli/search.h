// quarvel search and quarvel stats: finding records across the collection, and counts and
// totals per series; and the reading of selected records that search and needed share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/command_line.h"
#include "exchange/record_rows.h"

namespace quarvel::cli {

enum class TableFormat { table, csv, json };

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

// Which records a search or a want list takes.
struct Selection {
    // Code page 437; a record is taken when its date or variety holds it, or its file's
    // series or denomination does, ASCII letters in any case.
    std::string text;
    std::optional<int> grade_value_below;     // the grade's value below this, as the checklist
    std::optional<std::string> needed_below;  // the needed-coins list's rule, against this
    std::optional<float> face_value;          // only files of exactly this face value
    bool with_blank = false;                  // blank records too
};

// Every record `selection` takes, file by file in master-file order. `visit` gets the file,
// its columns, the record's number from 1 and the record.
void for_each_selected(const Context& ctx, const Selection& selection,
                       const std::function<void(const CoinFile&, const exchange::FileColumns&, int,
                                                const data::CoinRecord&)>& visit);

// A grade limit as typed at the grade-limit question: two characters, digits and points, not
// above 71; one digit N is 0N. Returns the two characters; usage error naming `option`.
std::string grade_limit(const std::string& text, std::string_view option);
// A --face-value as the coin-file selection reads it.
float face_value_option(const std::string& text);

Run setup_search(CLI::App& sub);

Run setup_stats(CLI::App& sub);

}  // namespace quarvel::cli
