// What the backups in a backups folder hold, for their listing, diff and history: each one's
// time, what made it, its files and the value report's totals, what changed since the backup
// before it, and which backup a BACKUP argument names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backups/backup_state.h"
#include "backups/backups_folder.h"
#include "collection/collection_diff.h"
#include "collection/history.h"
#include "collection/snapshot.h"
#include "data/file_system.h"

namespace quarvel::backups {

struct BackupSummary {
    std::string path;
    std::string kind;                  // what made it (backup_kind_names)
    std::int64_t recorded = 0;         // when, in UTC seconds: its MANIFEST's time, else its name's
    std::uint64_t bytes = 0;           // the archive's length
    std::optional<std::size_t> files;  // none: it is damaged
    collection::SnapshotTotals totals;
    std::string fault;  // why it is damaged: "MEMBER: REASON"
};

// What a backup's name alone says: `manual` for one that carries "-manual", else `quit`; its
// local-time stamp as UTC seconds.
std::string kind_of_name(const BackupName& name);
std::int64_t time_of_name(const BackupName& name);

// The figures of one backup and, when it reads, its state (what the next one is compared
// with). Every figure any listing shows comes from here. Today it reads the whole archive;
// an error reading it is kept in `fault`, never thrown, except the archive library missing.
struct SummaryRead {
    BackupSummary summary;
    std::optional<collection::Snapshot> state;
};
SummaryRead backup_summary(data::FileSystem& fs, const FolderBackup& backup);

struct ListedSummary {
    BackupSummary summary;
    // The coin-file rows of the diff from the nearest older backup that reads (none for the
    // oldest, or for one that is damaged).
    std::vector<collection::DiffRow> changes;
};
// Every backup in `folder`, newest first, as backups_in() orders and numbers them. Holds two
// states at a time, never the whole folder.
std::vector<ListedSummary> summarize_backups(data::FileSystem& fs, const std::string& folder);

// The days of the collection's history (collection::history_days) in the system's local time,
// from the backups in `folder` that read; each damaged one is left out and given to
// `damaged`, whose `fault` says why.
std::vector<collection::HistoryDay> folder_history(
    data::FileSystem& fs, const std::string& folder,
    const std::function<void(const BackupSummary& damaged)>& damaged);

// The bytes the regular files in `folder` take, backups or not.
std::uint64_t folder_bytes(data::FileSystem& fs, const std::string& folder);

// The backup a BACKUP argument names, in every command that takes one: a whole number N is
// the Nth backup of backups_in(folder), 1 the newest, as `quarvel backups` numbers them;
// anything else is a path as it is ("./1" for a file named 1). Throws Error (io) for a
// number past the backups there.
std::string backup_argument(data::FileSystem& fs, const std::string& folder,
                            const std::string& argument);

// A time in UTC seconds as local time, "YYYY-MM-DD HH:MM:SS".
std::string local_time_text(std::int64_t utc_seconds);
// The system's offset of local time from UTC at an instant, for history's days.
collection::UtcOffset local_utc_offset();

}  // namespace quarvel::backups
