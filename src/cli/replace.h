// Several whole files replaced as one step: every new content written and made durable
// beside its file first, then renamed into place in order, the last (the master file)
// last. A failure before the last rename puts back what was already renamed.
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

void replace_files(const Job& ctx, const std::vector<FileWrite>& writes);

}  // namespace quarvel::cli
