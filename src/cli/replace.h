// Several whole files replaced as one step, in order (the master file last), each through
// the data layer's crash-safe replacement. A failure puts back what was already replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"

namespace quarvel::cli {

struct FileWrite {
    std::string name;  // in the collection folder
    std::vector<std::uint8_t> bytes;
    bool existed = false;
    std::vector<std::uint8_t> old_bytes;  // what to put back, when it existed
};

void replace_files(const Context& ctx, const std::vector<FileWrite>& writes);

}  // namespace quarvel::cli
