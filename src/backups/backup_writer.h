// Writing a backup: the master file, the coin files it names and the drive folders, read
// through the data layer while the collection is locked, into one tar.gz that takes its
// name only once it has been read back whole.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "backups/backup_facts.h"
#include "backups/collection_sources.h"
#include "backups/job.h"
#include "data/settings.h"

namespace quarvel::backups {

// Writes a backup of the collection in job.data_dir to `path`, which must not exist: under a
// scratch name beside it, read back whole with every file checked against its sum, and only
// then given the name `path`. A backup made this way is recorded as manual, made at `now`.
// Says through job.note which drive folders it took. Returns the number of files in the
// backup. Throws Error: taken when `path` exists, io when a file cannot be read or written
// or is longer than 2147483647 bytes; what job.lock and job.refuse_output throw passes as it
// is.
std::size_t write_backup(const Job& job, const Drives& drives, const std::string& path,
                         std::time_t now);
// The same, recording in the MANIFEST what made the backup and when (`facts`; its totals
// are those of the collection as it is backed up, whatever `facts` holds).
std::size_t write_backup(const Job& job, const Drives& drives, const std::string& path,
                         BackupFacts facts);

// The default backup name for a local time.
std::string default_backup_name(std::time_t now);

}  // namespace quarvel::backups
