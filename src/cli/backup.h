// quarvel backup and quarvel restore: the options and output of the two commands over the
// engines of src/backups, whose errors carry the exit status the command ends with; and what
// every command that changes the collection does around its change.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "backups/backup_facts.h"
#include "backups/change_guard.h"
#include "backups/collection_sources.h"
#include "backups/job.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "data/settings.h"

namespace quarvel::cli {

struct BackupOptions {
    std::string output;                           // empty: quarvel-backup-DATE-TIME.tar.gz here
    std::string drive_a = data::default_drive_a;  // the archive drive folders, relative to
    std::string drive_b = data::default_drive_b;  // the collection folder unless absolute
    bool take_lock = true;  // false for a caller that holds the collection lock already
};

int run_backup(const Context& ctx, const BackupOptions& options);

struct RestoreOptions {
    std::string archive;
};

// Restores into ctx.data_dir, which must be missing or empty.
int run_restore(const Context& ctx, const RestoreOptions& options);

// backups::write_backup of the collection in ctx.data_dir, its notes on ctx.err, `path`
// refused when it is a file of the collection. Throws an error of exit status 73 when `path`
// exists, 74 when a file cannot be read or written or is longer than 2147483647 bytes, 75
// when the collection is in use.
std::size_t write_backup(const Context& ctx, const BackupOptions& options, const std::string& path,
                         std::time_t now);

// backups::restore_backup into ctx.data_dir. Throws an error of exit status 65 for a backup
// that does not check, 73 for a folder that is not empty, 74 for a file that cannot be read
// or written, 75 in use.
std::size_t restore_backup(const Context& ctx, const std::string& archive);

// Before a command that changes the collection reads it (the lock held): a change of several
// files that a crash cut short is finished or taken back, and said, so the command works on
// a collection that was; one that cannot be followed stops the command as it stops every
// writer.
void finish_earlier_change(const Context& ctx);

// The automatic backups around a command's change of the collection in ctx.data_dir (its
// drive folders as the settings name them), made while the caller holds the collection lock
// and told on ctx.err as the terminal program tells them. Before the change: a backup of the
// collection as it is unless the newest backup holds it; throws CommandError 74 naming the
// backups folder and the reason when one is needed and cannot be made, so the command
// changes nothing.
void back_up_before_change(const Context& ctx);
// After the change (`made_by`: what made it): never throws, as the change is made; a backup
// that cannot be made is said on ctx.err.
void back_up_after_change(const Context& ctx, backups::MadeBy made_by);

// The engines' Job of a command that changes the collection: the lock its engine takes, and
// its lines as the command's notes.
backups::Job changing_job(const Context& ctx);
// Where the backups around a change of the collection in ctx.data_dir are made, and how.
backups::AroundChange around_change(const Context& ctx);

Run setup_backup(CLI::App& sub);

}  // namespace quarvel::cli
