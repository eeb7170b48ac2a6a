// The listing of the backups folder: per backup its number (what BACKUP arguments take), time,
// what made it, files and the value report's totals, then a line per coin file that changed
// since the backup before it. The figures come from the engine's backup_summary().
#include "cli/backups.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <utility>

#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "cli/options.h"
#include "cli/output.h"
#include "data/places.h"
#include "exchange/backup_rows.h"

namespace quarvel::cli {
namespace {

struct BackupsOptions {
    std::string from;
    TableFormat format = TableFormat::table;
};

// The engine's listing in the rows' terms: the times local, the changes beside each backup.
std::vector<exchange::ListedBackup> listed(std::vector<backups::ListedSummary> found) {
    std::vector<exchange::ListedBackup> rows;
    for (backups::ListedSummary& f : found) {
        backups::BackupSummary& b = f.summary;
        rows.push_back({backups::local_time_text(b.recorded), b.recorded, std::move(b.kind),
                        std::move(b.path), b.bytes, b.files, b.totals, std::move(b.fault),
                        std::move(f.changes)});
    }
    return rows;
}

}  // namespace

Run setup_backups(CLI::App& sub) {
    auto o = std::make_shared<BackupsOptions>();
    sub.add_option("--from", o->from, "the collection folder (default: the --data one)")
        ->type_name("DIR");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.footer(
        "Lists the backups in the collection's backups folder, newest first, each read back "
        "and checked:\nits number (what a BACKUP argument of diff takes), time, what made it, "
        "files, records,\ncost and value, and a line per coin file changed since the backup "
        "before it. The table\nends with the space the folder takes. Exit status 1 when a backup "
        "is damaged.\nExample: quarvel backups --from ~/coins\nSee quarvel(1).");
    return [o](Context& ctx) {
        return run_command(ctx, [&] {
            const std::string collection = o->from.empty() ? ctx.data_dir : o->from;
            const std::string folder = backups::backups_folder(ctx.env, collection);
            const std::vector<exchange::ListedBackup> found =
                listed(backups::summarize_backups(ctx.fs, folder));
            if (found.empty() && o->format == TableFormat::table) {
                note(ctx) << backups::no_backups(collection, folder) << '\n';
                return status::ok;
            }
            Output out(ctx, "");
            if (o->format == TableFormat::csv) {
                exchange::write_backups_csv(out.stream(), found);
            } else if (o->format == TableFormat::json) {
                exchange::write_backups_json(out.stream(), found);
            } else {
                exchange::write_backups_text(out.stream(), found,
                                             backups::folder_bytes(ctx.fs, folder), folder);
            }
            out.finish();
            for (const exchange::ListedBackup& b : found)
                if (!b.files) return status::failed;
            return status::ok;
        });
    };
}

}  // namespace quarvel::cli
