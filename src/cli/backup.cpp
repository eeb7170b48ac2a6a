// The backup engines under the command line's context: its lock, its check of outputs and its
// notes.
#include "cli/backup.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

#include "backups/automatic_backup.h"
#include "backups/backup_writer.h"
#include "backups/backups_folder.h"
#include "backups/change_guard.h"
#include "backups/restore.h"
#include "cli/output.h"
#include "data/private_folder.h"
#include "rules/counted.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

backups::Job job_of(const Context& ctx) {
    return {
        ctx.data_dir, ctx.fs, notes(ctx), [&ctx] { return lock_collection(ctx); },
        [&ctx](const std::string& path) { data::refuse_collection_file(output_place(ctx), path); }};
}

// The engine's lines are escaped where they are made.
backups::Job automatic_job(const Context& ctx) {
    return {ctx.data_dir, ctx.fs, [&ctx](const std::string& line) { ctx.err << line << '\n'; }};
}

}  // namespace

backups::Job changing_job(const Context& ctx) {
    // The automatic backups' lines begin "quarvel: " for the terminal; here the command's
    // name stands there.
    return {ctx.data_dir, ctx.fs,
            [&ctx](const std::string& line) {
                constexpr std::string_view own = "quarvel: ";
                note(ctx) << (line.starts_with(own) ? line.substr(own.size()) : line) << '\n';
            },
            [&ctx] { return lock_collection(ctx); }};
}

// The collection's own backups folder is named by its real path.
backups::AroundChange around_change(const Context& ctx) {
    const data::Settings settings = ctx.settings();
    const std::string dir = ctx.data_dir.empty() ? "." : ctx.data_dir;
    return {naming(ctx.data_dir, [&] { return data::real_path(dir); }),
            {settings.drive_a, settings.drive_b},
            ctx.env};
}

void finish_earlier_change(const Context& ctx) {
    backups::finish_cut_short_change(changing_job(ctx));
}

void back_up_before_change(const Context& ctx) {
    const backups::AutomaticBackup done =
        backups::ensure_backed_up(automatic_job(ctx), backups::automatic_of(around_change(ctx)),
                                  backups::MadeBy::before_change);
    if (done.result != backups::AutomaticBackup::Result::not_made) return;
    throw CommandError{status::io_error, "no backup before this change: " +
                                             (done.folder.empty() ? "" : done.folder + ": ") +
                                             done.reason + "; nothing was changed"};
}

void back_up_after_change(const Context& ctx, backups::MadeBy made_by) {
    backups::back_up_after_change(automatic_job(ctx), around_change(ctx), made_by);
}

std::size_t write_backup(const Context& ctx, const BackupOptions& o, const std::string& path,
                         std::time_t now) {
    backups::Job job = job_of(ctx);
    if (!o.take_lock) job.lock = nullptr;
    // Recorded to the nanosecond, as automatic backups are, so one made in the same second as
    // another is still ordered after it.
    const backups::UtcNanos made =
        std::max(backups::system_now(), backups::UtcNanos{now} * backups::nanos_per_second);
    return backups::write_backup(job, {o.drive_a, o.drive_b}, path,
                                 backups::BackupFacts{backups::MadeBy::manual, made});
}

std::size_t restore_backup(const Context& ctx, const std::string& archive) {
    return backups::restore_backup(job_of(ctx), archive);
}

int run_backup(const Context& ctx, const BackupOptions& o) {
    return run_command(ctx, [&] {
        const std::time_t now = std::time(nullptr);
        const std::string path = o.output.empty() ? backups::default_backup_name(now) : o.output;
        const std::size_t files = write_backup(ctx, o, path, now);
        ctx.out << path << ": " << rules::counted_files(files) << '\n';
        return status::ok;
    });
}

int run_restore(const Context& ctx, const RestoreOptions& o) {
    return run_command(ctx, [&] {
        const std::size_t files = restore_backup(ctx, o.archive);
        ctx.out << "restored " << rules::counted_files(files) << " into "
                << rules::escaped_text(ctx.folder_shown()) << '\n';
        return status::ok;
    });
}

Run setup_backup(CLI::App& sub) {
    auto o = std::make_shared<BackupOptions>();
    sub.add_option("-o,--output", o->output,
                   "the archive (default: quarvel-backup-DATE-TIME-manual.tar.gz in the "
                   "collection's backups folder)")
        ->type_name("FILE.tar.gz");
    sub.footer(
        "Example: quarvel backup -o coins.tar.gz\nquarvel backups lists those in the backups "
        "folder.\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        BackupOptions chosen = *o;
        chosen.drive_a = settings.drive_a;
        chosen.drive_b = settings.drive_b;
        if (chosen.output == "-")
            throw CommandError{status::usage,
                               "-o -: a backup is read back after it is written, so it cannot go "
                               "to standard output; name a file"};
        if (chosen.output.empty())
            chosen.output = backups::manual_backup_path(ctx.env, ctx.data_dir);
        return run_backup(ctx, chosen);
    };
}

}  // namespace quarvel::cli
