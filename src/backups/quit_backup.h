// The backup the terminal program makes when a session that changed the collection quits,
// and the setting of how many of them are kept.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "backups/backup_writer.h"
#include "backups/job.h"
#include "data/places.h"
#include "data/settings.h"

namespace quarvel::backups {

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
// terminal program quits, with the collection lock held (job.lock is not used) and the
// terminal put back. Tells job.note "quarvel: backing up DIR ..." first, and the result and
// its notes after. An archive left half written by an earlier backup that was cut short is
// removed.
QuitBackup make_quit_backup(const Job& job, const std::string& real_dir, const Drives& drives,
                            const data::Environment& env, std::time_t now);

}  // namespace quarvel::backups
