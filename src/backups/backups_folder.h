// The backups folder of a collection: its name, the names of the backups in it, which of
// them are kept, and the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"
#include "data/places.h"

namespace quarvel::backups {

// NAME of a collection's backups folder: the last part of its real path, "-", and the first
// 8 hex digits of the SHA-256 of that path, so two folders called coins never share one.
std::string backups_folder_name(const std::string& real_collection_path);
// backups_root()/NAME for the collection folder `collection`, whichever way it is named.
// Throws Error (io) when that cannot be told.
std::string backups_folder(const data::Environment& env, const std::string& collection);
// Makes the folder (0700, as is the root) and refuses one inside the collection folder.
// Throws Error naming it: taken for one inside the collection, io for one not made.
void make_backups_folder(const std::string& folder, const std::string& collection);
// Before a backups folder is read: it and the root above it, where they exist, must be
// folders of this user (made 0700 when more open). False when either is missing. Throws
// Error (io) naming the one refused and why.
bool open_backups_folder(const std::string& folder);
// What `backups` and `restore --latest` say when the collection has none: where they were
// looked for, where every collection's are kept and how to list them.
std::string no_backups(const std::string& collection, const std::string& folder);
// The names in `folder`; none when it is not a folder.
std::vector<std::string> names_in(data::FileSystem& fs, const std::string& folder);

// Backups the program names itself. Automatic backups are
// quarvel-backup-YYYYMMDD-HHMMSS.tar.gz (local time), and only they are ever removed to keep
// what is kept (rotation.h); those `quarvel backup` writes there carry "-manual" after the
// time and stay until the user removes them. A second one in the same second gets "-2",
// then "-3", and so on. The name only tells them apart: what made a backup and when is
// recorded inside it (backup_facts.h).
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

// A backup in the backups folder: its name's parts and its path.
struct FolderBackup {
    BackupName name;
    std::string path;
};
// The backups in `folder` in the order every listing and every BACKUP number gives them,
// newest first by the time recorded inside each (the time of its name for one whose start
// does not read); only regular files (a link or a folder of a backup's name is nobody's
// backup, and is not followed). A missing folder has none; one refused by
// open_backups_folder() throws as it does.
std::vector<FolderBackup> backups_in(data::FileSystem& fs, const std::string& folder);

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

// Where `quarvel backup` writes when -o is not given: a manual backup in the collection's
// backups folder, which is made when missing.
std::string manual_backup_path(const data::Environment& env, const std::string& collection);
// The newest backup of the collection in `collection`, by the time recorded inside it;
// throws Error (io) when it has none.
std::string latest_backup(const data::Environment& env, const std::string& collection);

// A name's local-time stamp, YYYYMMDDHHMMSS, as UTC seconds in the zone's own rule for that
// day: the time of a backup whose MANIFEST records none.
std::int64_t seconds_of_stamp(const std::string& stamp);

}  // namespace quarvel::backups
