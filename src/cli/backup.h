// quarvel backup and quarvel restore: the whole collection as one compressed tar with a
// manifest of names, lengths and SHA-256 sums, and back into an empty folder.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "cli/command.h"

namespace quarvel::cli {

struct BackupOptions {
    std::string output;         // empty: quarvel-backup-DATE-TIME.tar.gz here
    std::string drive_a = "A";  // the archive drive folders, relative to the
    std::string drive_b = "B";  // collection folder unless absolute
};

int run_backup(const Job& ctx, const BackupOptions& options);

struct RestoreOptions {
    std::string archive;
};

// Restores into ctx.data_dir, which must be missing or empty.
int run_restore(const Job& ctx, const RestoreOptions& options);

// Writes a backup of ctx.data_dir to `path`, which must not exist, while the caller holds the
// collection lock; then reads it back and checks every sum. Returns the number of files.
// Throws CommandError.
std::size_t write_verified_backup(const Job& ctx, const BackupOptions& options,
                                  const std::string& path);
// Reads the backup at `path` and checks every file against its MANIFEST; returns the number
// of files it holds. Throws CommandError.
std::size_t verify_backup(const std::string& path);

// The default backup name for a local time.
std::string default_backup_name(std::time_t now);

// The SHA-256 sum of `bytes` in lower-case hex.
std::string sha256_hex(const std::string& bytes);

}  // namespace quarvel::cli
