// quarvel restore --file NAME [BACKUP]: one coin file back into the collection.
#pragma once

#include <string>

#include "backups/change_guard.h"
#include "backups/job.h"
#include "cli/command_line.h"

namespace quarvel::cli {

struct RestoreFileOptions {
    std::string name;    // as the user typed it (UTF-8)
    std::string backup;  // a BACKUP argument; empty: the newest that holds the file
    std::string as;      // --as NEWNAME
    bool replace = false;
};

int run_restore_file(const Context& ctx, const RestoreFileOptions& options);

// What the commands that change a collection share: the engines' Job over the command's
// context, the setting the backups around a change take, and the folder's last line.
backups::Job changing_job(const Context& ctx);
backups::AroundChange around_change(const Context& ctx);

}  // namespace quarvel::cli
