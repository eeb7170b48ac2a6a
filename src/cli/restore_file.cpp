// The options and the output of restore --file over the engine in src/backups.
#include "cli/restore_file.h"

#include <ostream>

#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "backups/manifest.h"
#include "backups/restore_file.h"
#include "cli/backup.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

std::string code_page_name(const std::string& typed, const char* what) {
    const std::optional<std::string> name = rules::utf8_to_cp437(typed);
    if (!name || name->empty())
        throw CommandError{status::usage, std::string(what) + " " + rules::escaped_text(typed) +
                                              ": not a name code page 437 can hold"};
    return *name;
}

}  // namespace

int run_restore_file(const Context& ctx, const RestoreFileOptions& o) {
    return run_command(ctx, [&] {
        backups::RestoreFileRequest r;
        r.name = code_page_name(o.name, "--file");
        if (!o.as.empty()) r.as = code_page_name(o.as, "--as");
        r.replace = o.replace;
        r.folder = backups::backups_folder(ctx.env, ctx.data_dir);
        const backups::AroundChange around = around_change(ctx);
        if (!o.backup.empty()) r.backup = backups::backup_argument(ctx.fs, r.folder, o.backup);
        const backups::RestoredFile done = backups::restore_file(changing_job(ctx), around, r);
        const std::string name = backups::shown_name(done.name);
        const std::string records =
            std::to_string(done.records) + (done.records == 1 ? " record" : " records");
        switch (done.outcome) {
            case backups::RestoredFile::Outcome::unchanged:
                ctx.out << name << " holds the " << records << " of "
                        << rules::escaped_controls(done.backup) << " already; nothing written\n";
                break;
            case backups::RestoredFile::Outcome::replaced:
                ctx.out << "replaced " << name << " by the " << records << " of "
                        << rules::escaped_controls(done.backup) << " (description " << done.place
                        << ")\n";
                break;
            case backups::RestoredFile::Outcome::restored:
                if (done.renamed)
                    ctx.out << backups::shown_name(r.name) << " names another file now; ";
                ctx.out << "restored " << name << " (" << records << ") from "
                        << rules::escaped_controls(done.backup) << " as description " << done.place
                        << '\n';
                break;
        }
        ctx.out << (done.outcome == backups::RestoredFile::Outcome::unchanged ? "nothing changed"
                                                                              : "changed")
                << " in " << rules::escaped_controls(ctx.folder_shown()) << '\n';
        return status::ok;
    });
}

}  // namespace quarvel::cli
