// The options and the output of undo over the engine in src/backups: the diff's lines first,
// then what was done, the folder named last.
#include "cli/undo.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "backups/undo.h"
#include "cli/backup.h"
#include "cli/options.h"
#include "collection/collection_diff.h"
#include "data/places.h"
#include "rules/counted.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

struct UndoOptions {
    std::string backup;
    bool dry_run = false;
};

int run_undo(const Context& ctx, const UndoOptions& o) {
    return run_command(ctx, [&] {
        backups::UndoRequest r;
        r.dry_run = o.dry_run;
        r.folder = backups::backups_folder(ctx.env, ctx.data_dir);
        const backups::AroundChange around = around_change(ctx);
        const auto show = [&](const backups::UndoResult& plan) {
            ctx.out << (o.dry_run ? "would undo to " : "undo to ")
                    << rules::escaped_controls(plan.backup) << '\n';
            for (const std::string& line : collection::diff_lines(plan.rows))
                ctx.out << line << '\n';
            ctx.out << std::flush;
        };
        if (!o.backup.empty()) r.backup = backups::backup_argument(ctx.fs, r.folder, o.backup);
        const backups::UndoResult done = backups::undo(changing_job(ctx), around, r, show);
        const std::string folder = rules::escaped_controls(ctx.folder_shown());
        if (o.dry_run) {
            ctx.out << "nothing changed (--dry-run) in " << folder << '\n';
        } else if (done.written + done.removed == 0) {
            ctx.out << "the collection is as the backup holds it already; nothing changed in "
                    << folder << '\n';
        } else {
            ctx.out << rules::counted_files(done.written) << " put back, "
                    << rules::counted_files(done.removed) << " removed in " << folder << '\n';
        }
        return status::ok;
    });
}

}  // namespace

Run setup_undo(CLI::App& sub) {
    auto o = std::make_shared<UndoOptions>();
    sub.add_option("BACKUP", o->backup,
                   "the backup to go back to: N is the Nth of quarvel backups (1 the newest), "
                   "anything else a path (default: the state before the last change)");
    sub.add_flag("--dry-run", o->dry_run, "print what would change, and change nothing");
    sub.footer(
        "Makes the collection (COINMSTR, its coin files and the drive folders A and B inside "
        "it)\nwhat BACKUP holds, as one change, after backing it up as it is. Without BACKUP: "
        "the\nnewest backup not made by undo that differs from the collection now; a second "
        "undo\ngoes one change further back, and naming the backup an undo made reverses it.\n"
        "Exit status 1 when there is nothing to undo, 65 a damaged backup, 75 the folder in use.\n"
        "Example: quarvel undo --dry-run\nSee quarvel(1).");
    return [o](Context& ctx) { return run_undo(ctx, *o); };
}

}  // namespace quarvel::cli
