// Restoring a backup into a new or empty folder.
#pragma once

#include <cstddef>
#include <string>

#include "backups/job.h"

namespace quarvel::backups {

// Restores the backup `archive` into job.data_dir, made when missing and locked (job.lock)
// while it is written; the folder must be empty. The master file comes last, so a folder a
// crash cut short holds no collection; on a failure only what this restore made is removed.
// Returns the number of files restored. Throws Error: damaged for a backup that does not
// check, taken for a folder that is not empty, io for a file that cannot be read or written;
// what job.lock throws passes as it is.
std::size_t restore_backup(const Job& job, const std::string& archive);

}  // namespace quarvel::backups
