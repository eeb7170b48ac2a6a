// quarvel history: the totals of the newest backup of each local calendar day, oldest first,
// with a bar of the value that fits the terminal as stats' chart does. A damaged backup is
// left out and named, and the status is then 1.
#include "cli/history.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

#include "backups/backup_summary.h"
#include "cli/backup.h"
#include "cli/change_rows.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/table.h"
#include "collection/history.h"
#include "data/places.h"
#include "exchange/record_rows.h"

namespace quarvel::cli {
namespace {

struct HistoryOptions {
    std::string from;
    TableFormat format = TableFormat::table;
    int columns = 80;
};

void write_csv(std::ostream& os, const std::vector<collection::HistoryDay>& days) {
    std::string out = "date,recorded,backups,coin_files,records,blank_records,coins,cost,value\r\n";
    for (const collection::HistoryDay& d : days) {
        out += d.date + ',' + std::to_string(d.recorded) + ',' + std::to_string(d.backups) + ',' +
               std::to_string(d.totals.files) + ',' + std::to_string(d.totals.records) + ',' +
               std::to_string(d.totals.blank_records) + ',' + std::to_string(d.totals.coins) + ',' +
               money_field(d.totals.cost) + ',' + money_field(d.totals.value) + "\r\n";
    }
    os << out;
}

void write_json(std::ostream& os, const std::vector<collection::HistoryDay>& days) {
    for (const collection::HistoryDay& d : days) {
        os << "{\"date\":" << json_text(d.date) << ",\"recorded\":" << d.recorded
           << ",\"backups\":" << d.backups << ",\"coin_files\":" << d.totals.files
           << ",\"records\":" << d.totals.records << ",\"blank_records\":" << d.totals.blank_records
           << ",\"coins\":" << d.totals.coins
           << ",\"cost\":" << json_amount_of(money_field(d.totals.cost))
           << ",\"value\":" << json_amount_of(money_field(d.totals.value)) << "}\n";
    }
}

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
            const std::string folder =
                with_statuses([&] { return backups::backups_folder(ctx.env, collection); });
            std::vector<collection::BackupTotals> totals;
            bool damaged = false;
            with_statuses([&] {
                for (const backups::FolderBackup& b : backups::backups_in(ctx.fs, folder)) {
                    const backups::SummaryRead read = backups::backup_summary(ctx.fs, b);
                    if (!read.summary.files) {
                        note(ctx) << b.path << ": " << read.summary.fault << '\n';
                        damaged = true;
                        continue;
                    }
                    totals.push_back({read.summary.recorded, read.summary.totals});
                }
            });
            // backups_in() gives the newest first, history_days() takes the later of two
            // backups recorded in one second: an undo made in the second of the import it
            // undoes must stand for the day, not the import.
            std::reverse(totals.begin(), totals.end());
            const std::vector<collection::HistoryDay> days =
                collection::history_days(totals, backups::local_utc_offset());
            if (days.empty() && o->format == TableFormat::table) {
                note(ctx) << backups::no_backups(collection, folder) << '\n';
                return damaged ? status::failed : status::ok;
            }
            Output out(ctx, "");
            std::ostream& os = out.stream();
            if (o->format == TableFormat::csv) {
                write_csv(os, days);
            } else if (o->format == TableFormat::json) {
                write_json(os, days);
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
