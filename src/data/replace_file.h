// Replacing a whole data file so that a crash or a full disk leaves the old file or the new
// one, whole: write beside it, make it durable, rename it over the old one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "data/file_system.h"

namespace quarvel::data {

// Scratch names end in an extension and are longer than the 8 characters a file-name field
// holds, so they never meet a coin file; COINMSTR.BAK and .TMP have meanings of their own.
inline constexpr const char* coin_scratch_name = "COINSORT.NEW";
inline constexpr const char* master_scratch_name = "COINMSTR.NEW";

// Makes `target` hold exactly `bytes`, through the scratch file `scratch` in the same
// folder. The target must not be open for writing. On a failure the scratch file is
// removed where possible and the failure goes on to the caller with `target` untouched
// unless the rename itself was done.
void replace_file(FileSystem& fs, const std::string& target, const std::string& scratch,
                  std::span<const std::uint8_t> bytes, std::size_t record_length);

}  // namespace quarvel::data
