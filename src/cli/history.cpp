// quarvel history: the totals of the newest backup of each local calendar day, oldest first,
// with a bar of the value that fits the terminal as stats' chart does. A damaged backup is
// left out and named, and the status is then 1.
#include "cli/history.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "cli/options.h"
#include "cli/output.h"
#include "collection/history.h"
#include "data/places.h"
#include "exchange/history_rows.h"

namespace quarvel::cli {
namespace {

struct HistoryOptions {
    std::string from;
    TableFormat format = TableFormat::table;
    int columns = 80;
};

}  // namespace

Run setup_history(CLI::App& sub) {
    auto o = std::make_shared<HistoryOptions>();
    sub.add_option("--from", o->from, "the collection folder (default: the --data one)")
        ->type_name("DIR");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.footer(
        "A line per local calendar day that has a backup, oldest first: the records, coins, cost "
        "and\nvalue the newest backup of that day holds (by the time recorded in it), and a bar "
        "of the\nvalue. The table fits COLUMNS (a number of 40 or more), else the terminal, else "
        "80\ncolumns. Exit status 1 when a backup is damaged (it is left out).\n"
        "Example: quarvel history --format csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_command(ctx, [&] {
            const std::string collection = o->from.empty() ? ctx.data_dir : o->from;
            const std::string folder = backups::backups_folder(ctx.env, collection);
            bool damaged = false;
            const std::vector<collection::HistoryDay> days =
                backups::folder_history(ctx.fs, folder, [&](const backups::BackupSummary& b) {
                    note(ctx) << b.path << ": " << b.fault << '\n';
                    damaged = true;
                });
            if (days.empty() && o->format == TableFormat::table) {
                note(ctx) << backups::no_backups(collection, folder) << '\n';
                return damaged ? status::failed : status::ok;
            }
            Output out(ctx, "");
            std::ostream& os = out.stream();
            if (o->format == TableFormat::csv) {
                exchange::write_history_csv(os, days);
            } else if (o->format == TableFormat::json) {
                exchange::write_history_json(os, days);
            } else {
                for (const std::string& line : collection::history_lines(days, o->columns))
                    os << line << '\n';
            }
            out.finish();
            return damaged ? status::failed : status::ok;
        });
    };
}

}  // namespace quarvel::cli
