// One coin file back from a backup into the collection: the file and its description as the
// backup holds them, the rest of the collection left as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "backups/change_guard.h"
#include "backups/job.h"

namespace quarvel::backups {

struct RestoreFileRequest {
    std::string name;    // the coin file, code page 437
    std::string backup;  // its path; empty: the newest backup in `folder` that holds `name`
    std::string folder;  // the collection's backups folder
    std::string as;      // the name to restore it under when `name` holds another series
    bool replace = false;
};

struct RestoredFile {
    enum class Outcome {
        unchanged,  // the collection holds those records under that name already
        restored,   // a new description in the first blank place of the master file
        replaced,   // the description of the same series rewritten in place
    } outcome = Outcome::unchanged;
    std::string backup;  // the backup it came from
    std::string name;    // the name it has now, code page 437
    bool renamed = false;
    int records = 0;
    std::size_t place = 0;  // its description, from 1
};

// With job.lock held for the whole of it: a change cut short is finished or taken back
// first; the backup found and read whole, checked as restore checks it; then, unless nothing
// is to change, the collection backed up (`around`), the coin file and the master file
// changed as one (data::CollectionChange: the coin file durable before the master file names
// it), and the collection backed up again. Throws Error: absent when no backup holds `name`,
// taken for a file of the same series with other records (without `replace`) or an --as name
// that is in use, damaged for a backup that does not check, io for a file that cannot be read
// or written; what job.lock throws passes as it is.
RestoredFile restore_file(const Job& job, const AroundChange& around,
                          const RestoreFileRequest& request);

}  // namespace quarvel::backups
