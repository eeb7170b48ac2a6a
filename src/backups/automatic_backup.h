// The backups made around every change of the collection, without being asked: the
// collection as it was before a session or a command changes it, when no backup holds it
// yet, and as it is after the change. How many are kept is the user's setting.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "backups/backup_facts.h"
#include "backups/collection_sources.h"
#include "backups/job.h"
#include "data/places.h"
#include "data/settings.h"

namespace quarvel::backups {

// QUARVEL_BACKUPS: how many of the newest automatic backups to keep, besides the newest of
// each of the last 30 days and 12 months. Unset: 10; 0: none are made and none removed.
struct KeepSetting {
    std::size_t keep = 10;
    bool valid = true;  // false: a backup is made and nothing is removed
};
KeepSetting keep_setting(const data::Environment& env);

// What automatic backups need beside the Job.
struct Automatic {
    std::string real_dir;  // the collection folder's real path, which names its backups folder
    Drives drives;
    data::Environment env;
    std::function<UtcNanos()> clock;  // now, in UTC
};
// The system clock, in UTC.
UtcNanos system_now();

// What an automatic backup did, for the terminal and for the log.
struct AutomaticBackup {
    enum class Result {
        off,         // QUARVEL_BACKUPS=0
        not_needed,  // the newest backup holds the collection as it is (or there is none)
        made,
        not_made,
    } result = Result::off;
    MadeBy made_by = MadeBy::quit;
    std::string folder;  // the backups folder, where it could be told
    std::string path;    // made: the archive
    std::size_t files = 0;
    std::string reason;                // not_made: why
    std::vector<std::string> removed;  // older backups removed to keep what is kept
    std::vector<std::string> notes;    // what else the user is told
    // "quarvel: backup of DIR in PATH (N files)"; not made: "quarvel: no backup made: REASON",
    // or before a session or a change "quarvel: no backup before this session: PATH: REASON";
    // empty when nothing was to be said.
    std::string message(const std::string& shown_dir) const;
};

// The backup of the collection in job.data_dir after a change (`made_by` says which), with
// the collection lock held (job.lock is not used). Tells job.note "quarvel: backing up DIR
// ..." first, and the result and its notes after; then removes the older backups beyond
// what is kept. Never throws for the backup's sake: what went wrong is in the result.
AutomaticBackup back_up_after_change(const Job& job, const Automatic& a, MadeBy made_by);

// Before a change (`made_by`: before_session or before_change), with the collection lock
// held: when the newest backup does not hold the collection as it is, a backup of it, told
// as "quarvel: backing up DIR as it was before this session ..." (or "this change") and its
// result. Nothing is said when none is needed; when one cannot be made, the result says why
// and the caller tells it (a command then changes nothing).
AutomaticBackup ensure_backed_up(const Job& job, const Automatic& a, MadeBy made_by);

// Whether `newest` holds the collection in job.data_dir as it is: the same files, each of
// the recorded length and modification time; a file of the recorded length but another time
// is read, and its SHA-256 decides.
bool holds_collection(const Job& job, const Drives& drives, const ManifestSummary& newest);

}  // namespace quarvel::backups
