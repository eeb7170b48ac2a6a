// Which automatic backups are kept: the newest few of every kind, and the newest of each of
// the last 30 calendar days and of each of the last 12 calendar months, all by the time
// recorded inside each backup (never by the local time of its name, which a change of zone
// or of summer time, or a clock set back, puts out of order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backups/backup_facts.h"
#include "backups/backups_folder.h"
#include "data/file_system.h"

namespace quarvel::backups {

// The days the last 30 and the months the last 12 are counted in.
inline constexpr int kept_days = 30;
inline constexpr int kept_months = 12;

struct CivilDate {
    int year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
};
// The calendar day a moment falls on; local_date is the user's own, by the system's zone.
using Calendar = std::function<CivilDate(std::int64_t utc_seconds)>;
CivilDate local_date(std::int64_t utc_seconds);

// A backup of the backups folder as its name and the head of its MANIFEST give it.
struct DatedBackup {
    BackupName name;
    std::string file;  // its name in the folder
    std::string path;
    MadeBy made_by = MadeBy::quit;
    UtcNanos made = 0;
    // Automatic by its name (without "-manual") and by its MANIFEST both: only these are
    // ever removed to keep the newest few.
    bool removable = false;
};
// Newest first by the time recorded inside, then by the number a name gets within a second.
bool newer_backup(const DatedBackup& a, const DatedBackup& b);
// The backups in `folder` that read as backups (regular files of a backup's name whose
// MANIFEST can be read), newest first. A missing folder has none; one whose start cannot be
// read is left out, so it is never taken for the newest nor removed.
std::vector<DatedBackup> backups_by_time(data::FileSystem& fs, const std::string& folder);

// The names among `backups` to remove, oldest first, to keep the newest `keep` removable
// ones, the newest removable one of each of the last `kept_days` days and `kept_months`
// months (counted back from today, and from the newest backup's day when a clock set back
// puts it later), the ones that are not removable, and `just_made` whatever its time.
std::vector<std::string> backups_to_remove(std::vector<DatedBackup> backups, std::size_t keep,
                                           UtcNanos now, const std::string& just_made,
                                           const Calendar& calendar = local_date);

}  // namespace quarvel::backups
