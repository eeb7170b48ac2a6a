// Choosing the name of a new coin file in a collection: the file-name rule applied to what
// the master file and the data directory already hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::data {

// The successor of the greatest file-name field among the first `master_count`
// FileDescriptions of `master` with this face value, or the first name when there is none;
// nullopt means "TOO MANY FILES". A face-value text too long for a first name raises
// error 5. A name another FileDescription already holds, or that a non-empty file in the
// data directory bears, is stepped over to its successor.
std::optional<std::string> new_file_name(FileSystem& fs, RecordFile& master, int master_count,
                                         float face_value, std::string_view face_value_text);

// Whether `name` is held by one of `descriptions` or by a non-empty file in the data
// directory.
bool is_taken(FileSystem& fs, const std::vector<FileDescription>& descriptions,
              std::string_view name);

}  // namespace quarvel::data
