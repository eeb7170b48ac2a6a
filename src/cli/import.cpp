// The engine (exchange/import_rows) reads, checks and writes; this end holds the lock, makes
// the automatic backups around the write, and says what was found and done.
#include "cli/import.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/backup.h"

namespace quarvel::cli {

int run_import(const Context& ctx, const ImportOptions& options) {
    return run_command(ctx, [&] {
        const std::string text = exchange::read_input(ctx.fs, options.input, ctx.in);
        const auto lock = lock_collection(ctx);
        finish_earlier_change(ctx);
        exchange::RowImport rows(ctx.fs, ctx.data_dir, options,
                                 [&ctx] { return read_master(ctx); });
        exchange::read_csv_rows(text, rows);
        if (!rows.check()) {
            exchange::report_refused(ctx.err, options.input, rows, notes(ctx));
            return status::data_error;
        }
        // Said only once it is true: a failed write reports its failure instead. The
        // collection as it was is in a backup before anything is written.
        const bool changes = !options.dry_run && rows.records() > 0;
        if (changes) {
            back_up_before_change(ctx);
            rows.write();
        }
        exchange::report_added(ctx.out, rows, options.dry_run, ctx.folder_shown());
        if (changes) {
            ctx.out.flush();
            back_up_after_change(ctx, backups::MadeBy::import);
        }
        return status::ok;
    });
}

Run setup_import(CLI::App& sub) {
    auto o = std::make_shared<ImportOptions>();
    sub.add_option("CSV", o->input, "a CSV file with the export's header, or - for stdin")
        ->required();
    sub.add_option("--into", o->into, "add every row to this described coin file")
        ->type_name("FILENAME");
    sub.add_flag("--dry-run", o->dry_run,
                 "check every row and say what would be written; write nothing");
    sub.add_flag("--allow-duplicates", o->allow_duplicates,
                 "add rows equal to records their coin file holds already");
    sub.footer(
        "All or nothing: one bad row and nothing is written; each is reported as FILE:LINE: column "
        "NAME: reason.\n"
        "Without --into the header names a file column, even when every row leaves it empty;\n"
        "a row with an empty file goes into the coin file its description matches.\n"
        "A row equal to a record already there stops the import (65) unless --allow-duplicates.\n"
        "Example: quarvel import --dry-run coins.csv\n"
        "Into a new collection: quarvel export | quarvel import --data NEW -\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        o->drive_folders = {settings.drive_a, settings.drive_b};
        return run_import(ctx, *o);
    };
}

}  // namespace quarvel::cli
