// quarvel backup and quarvel restore: the whole collection as one compressed tar with lists
// of names, lengths and SHA-256 sums, and back into an empty folder.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "data/file_system.h"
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

// Writes a backup of the collection in ctx.data_dir (its master file, the coin files it
// names and the drive folders of `options`) to `path`, which must not exist: under a scratch
// name beside it, read back whole with every file checked against its sum, and only then
// given the name `path`. Says on ctx.err which drive folders it took. Returns the number of
// files in the backup. Throws CommandError: 73 when `path` exists, 74 when a file cannot be
// read or written or is longer than 2147483647 bytes, 75 when the collection is in use.
std::size_t write_backup(const Context& ctx, const BackupOptions& options, const std::string& path,
                         std::time_t now);

// Restores the backup `archive` into ctx.data_dir, made when missing and locked while it is
// written; the folder must be empty. The master file comes last, so a folder a crash cut
// short holds no collection; on a failure only what this restore made is removed. Returns the
// number of files restored. Throws CommandError: 65 for a backup that does not check, 73 for
// a folder that is not empty, 74 for a file that cannot be read or written, 75 in use.
std::size_t restore_backup(const Context& ctx, const std::string& archive);

// Reads the backup `archive` through `fs` and checks every file against the lists, writing
// nothing; returns its number of files. Throws CommandError 65 or 74 as restore would.
std::size_t verify_backup(data::FileSystem& fs, const std::string& archive);

// The default backup name for a local time.
std::string default_backup_name(std::time_t now);

// The SHA-256 sum of `bytes` in lower-case hex.
std::string sha256_hex(const std::string& bytes);

// How an archive and its lists name a collection file: the UTF-8 of its code page 437 name
// (bytes below 128 as they are), and back; nullopt for a name no code page 437 name gives.
std::string member_name(std::string_view file_name);
std::optional<std::string> file_name_of_member(std::string_view member);
// A name as a message shows it: its UTF-8, with bytes below 32, 127 and "\" as \xHH and \\.
std::string shown_name(std::string_view file_name);

}  // namespace quarvel::cli
