// quarvel restore --file NAME [BACKUP]: one coin file back into the collection.
#pragma once

#include <string>

#include "cli/command_line.h"

namespace quarvel::cli {

struct RestoreFileOptions {
    std::string name;    // as the user typed it (UTF-8)
    std::string backup;  // a BACKUP argument; empty: the newest that holds the file
    std::string as;      // --as NEWNAME
    bool replace = false;
};

int run_restore_file(const Context& ctx, const RestoreFileOptions& options);

}  // namespace quarvel::cli
