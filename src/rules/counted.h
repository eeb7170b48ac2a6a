// A count as the messages say it: "1 file", "2 files".
#pragma once

#include <string>

namespace quarvel::rules {

inline std::string counted_files(unsigned long long n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

}  // namespace quarvel::rules
