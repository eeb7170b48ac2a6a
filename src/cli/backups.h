// The backups folder of a collection: its name, the names of the backups in it, which of
// them are kept, the listing, and the backup the terminal program makes when it quits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backup.h"
#include "cli/command.h"
#include "data/places.h"

namespace quarvel::cli {

// NAME of a collection's backups folder: the last part of its real path, "-", and the first
// 8 hex digits of the SHA-256 of that path, so two folders called coins never share one.
std::string backups_folder_name(const std::string& real_collection_path);
// backups_root()/NAME for the collection folder `collection`, whichever way it is named.
std::string backups_folder(const data::Environment& env, const std::string& collection);
// Makes the folder (0700, as is the root) and refuses one inside the collection folder.
// Throws CommandError naming it.
void make_backups_folder(const std::string& folder, const std::string& collection);

// Backups the program names itself. Quit backups are quarvel-backup-YYYYMMDD-HHMMSS.tar.gz,
// and only they are ever removed to keep the newest few; those `quarvel backup` writes
// there carry "-manual" after the time and stay until the user removes them. A second one
// in the same second gets "-2", then "-3", and so on.
enum class BackupKind { quit, manual };
struct BackupName {
    BackupKind kind;
    std::string stamp;  // YYYYMMDDHHMMSS, local time
    int serial = 1;     // 1 for none
};
std::optional<BackupName> parse_backup_name(std::string_view name);
std::string backup_file_name(const BackupName& name);
// The name for a backup of `kind` at local time `when` that is not among `taken`.
std::string free_backup_name(BackupKind kind, std::time_t when,
                             const std::vector<std::string>& taken);
// The Quit backups among `names` beyond the newest `keep`, oldest first. Other names are
// never in it.
std::vector<std::string> backups_beyond(const std::vector<std::string>& names, std::size_t keep);

struct ListedBackup {
    std::string when;  // YYYY-MM-DD HH:MM:SS
    std::string path;
    std::uint64_t bytes = 0;
    std::optional<std::size_t> files;  // none: it does not read back whole
    std::string fault;                 // why not
};
// The backups in `folder`, newest first, each read back and checked; a missing folder has
// none.
std::vector<ListedBackup> list_backups(data::FileSystem& fs, const std::string& folder);
// YYYY-MM-DD HH:MM:SS  N files  BYTES bytes  PATH
std::string listing_line(const ListedBackup& b);

// QUARVEL_BACKUPS: how many Quit backups to keep. Unset: 10; 0: none are made.
struct KeepSetting {
    std::size_t keep = data::default_backups_kept;
    bool valid = true;  // false: a backup is made and nothing is removed
};
KeepSetting keep_setting(const data::Environment& env);

// What the backup at Quit did, for the terminal and for the log.
struct QuitBackup {
    enum class Result { off, made, not_made } result = Result::off;
    std::string path;  // made: the archive
    std::size_t files = 0;
    std::string reason;                // not_made: why
    std::vector<std::string> removed;  // older Quit backups removed to keep the newest
    std::vector<std::string> notes;    // what else the user is told
    // "quarvel: backup of DIR in PATH (N files)" or "quarvel: no backup made: REASON";
    // empty when backups are off.
    std::string message(const std::string& shown_dir) const;
};

// The backup of the collection in job.data_dir (whose real path is `real_dir`) as the
// terminal program quits: with the collection lock held and the terminal put back. Tells
// job.err "quarvel: backing up DIR ..." first, and the result after. An archive left half
// written by an earlier backup that was cut short is removed.
QuitBackup make_quit_backup(const Context& job, const std::string& real_dir,
                            const BackupOptions& drives, const data::Environment& env,
                            std::time_t now);

// Where `quarvel backup` writes when -o is not given: a manual backup in the collection's
// backups folder, which is made when missing.
std::string manual_backup_path(const data::Environment& env, const std::string& collection);

// quarvel backups [--from DIR]
Run setup_backups(CLI::App& sub);
// The newest backup of the collection in `collection`; throws CommandError when it has none.
std::string latest_backup(const data::Environment& env, const std::string& collection);

}  // namespace quarvel::cli
