// Several whole files replaced as one step, in order (the master file last), each through
// the data layer's crash-safe replacement. A failure puts back what was already replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/file_system.h"

namespace quarvel::exchange {

struct FileWrite {
    std::string name;  // in the collection folder
    std::vector<std::uint8_t> bytes;
    bool existed = false;
    std::vector<std::uint8_t> old_bytes;  // what to put back, when it existed
};

// Replaces each of `writes` in the collection folder `dir`; a failure is thrown once what
// it had replaced is put back.
void replace_files(data::FileSystem& fs, const std::string& dir,
                   const std::vector<FileWrite>& writes);

}  // namespace quarvel::exchange
