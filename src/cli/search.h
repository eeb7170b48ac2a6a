// quarvel search: finding records across the collection; and the listing of selected
// records that search and needed share.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/options.h"
#include "exchange/record_list.h"
#include "exchange/selection.h"

namespace quarvel::cli {

// What search and needed share: the coin files looked in, the records taken, and how and
// where the rows are written.
struct ListingOptions {
    std::optional<std::string> face_value;  // as the coin-file selection reads it
    TableFormat format = TableFormat::table;
    std::string output;
    bool with_blank = false;
    int columns = 80;  // the terminal's width, for the table
};
// --face-value, --format, -o and --with-blank (`blank_help` says what it does).
void add_listing_options(CLI::App& sub, ListingOptions& o, const std::string& blank_help);

struct SearchOptions : ListingOptions {
    std::string text;
    std::optional<std::string> grade_below;  // 01 to 71, as the checklist takes it; 5 is 05
};

int run_search(const Context& ctx, const SearchOptions& options);

// Every record `selection` takes, file by file in master-file order, added to `list`; the
// collection is read whole under the read lock first.
void list_selected(const Context& ctx, const exchange::Selection& selection,
                   exchange::RecordList& list);

Run setup_search(CLI::App& sub);

}  // namespace quarvel::cli
