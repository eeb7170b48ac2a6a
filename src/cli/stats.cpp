// The subcommand's options; the figures are collection/stats' and their formats
// exchange/stats_formats'.
#include "cli/stats.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/output.h"
#include "collection/stats.h"
#include "exchange/stats_formats.h"

namespace quarvel::cli {

int run_stats(const Context& ctx, const StatsOptions& o) {
    return run_command(ctx, [&] {
        // Totals without a file are not the value report's: the files left out are named and
        // the status says so.
        std::vector<std::string> refused;
        collection::CollectionStats totals;
        for_each_coin_file(ctx, {}, &refused,
                           [&](const CoinFile& f) { totals.add(f.description, f.records); });
        Output out(ctx, o.output);
        exchange::write_stats(out.stream(), totals, o.format, o.columns);
        out.finish();
        return note_all(ctx, exchange::left_out(refused)) ? status::data_error : status::ok;
    });
}

Run setup_stats(CLI::App& sub) {
    auto o = std::make_shared<StatsOptions>();
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.footer(
        "The table and the bar chart fit COLUMNS (a number of 40 or more), else the terminal,\n"
        "else 80 columns.\nExample: quarvel stats --format csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_stats(ctx, *o);
    };
}

}  // namespace quarvel::cli
