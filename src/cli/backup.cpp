// The backup engines under the command line's context: its lock, its check of outputs and its
// notes, and the exit status each of their errors ends a command with.
#include "cli/backup.h"

#include <ostream>

#include "backups/backup_writer.h"
#include "backups/restore.h"
#include "cli/output.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

backups::Job job_of(const Context& ctx) {
    return {ctx.data_dir, ctx.fs, [&ctx](const std::string& line) { note(ctx) << line << '\n'; },
            [&ctx] { return lock_collection(ctx); },
            [&ctx](const std::string& path) { refuse_collection_file(ctx, path); }};
}

}  // namespace

int status_of(backups::Kind kind) {
    switch (kind) {
        case backups::Kind::damaged:
            return status::data_error;
        case backups::Kind::taken:
            return status::cant_create;
        case backups::Kind::absent:
            return status::failed;
        case backups::Kind::io:
            break;
    }
    return status::io_error;
}

std::size_t write_backup(const Context& ctx, const BackupOptions& o, const std::string& path,
                         std::time_t now) {
    return with_statuses([&] {
        backups::Job job = job_of(ctx);
        if (!o.take_lock) job.lock = nullptr;
        return backups::write_backup(job, {o.drive_a, o.drive_b}, path, now);
    });
}

std::size_t restore_backup(const Context& ctx, const std::string& archive) {
    return with_statuses([&] { return backups::restore_backup(job_of(ctx), archive); });
}

int run_backup(const Context& ctx, const BackupOptions& o) {
    return run_command(ctx, [&] {
        const std::time_t now = std::time(nullptr);
        const std::string path = o.output.empty() ? backups::default_backup_name(now) : o.output;
        const std::size_t files = write_backup(ctx, o, path, now);
        ctx.out << path << ": " << files << " files\n";
        return status::ok;
    });
}

int run_restore(const Context& ctx, const RestoreOptions& o) {
    return run_command(ctx, [&] {
        const std::size_t files = restore_backup(ctx, o.archive);
        ctx.out << "restored " << files << " files into " << rules::escaped_text(ctx.folder_shown())
                << '\n';
        return status::ok;
    });
}

}  // namespace quarvel::cli
