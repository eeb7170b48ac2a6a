// How a new coin file gets its 8-character name: the first name for a face value, the
// successor of the greatest name already used for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/session.h"

namespace quarvel::maintenance {

// The face-value text padded on the left with "0" to six characters, every "." made "0",
// then "A1", or with a point "0" in front and "A" after. A text longer than six characters
// cannot be padded: error 5.
std::string first_name(std::string_view face_value_text);

// The name after `name` (8 characters): the serial character counts on, a serial "9" goes
// back to "1" with the next series character. nullopt when the series is used up: after
// "Z9", and after a serial letter "Z" (names of face values written with a point).
std::optional<std::string> successor_name(std::string_view name);

// The successor of the greatest file-name field among the counted FileDescriptions with
// this face value, or the first name when there is none; nullopt means "TOO MANY FILES".
// A name another FileDescription already holds, or that a non-empty file on the disk bears,
// is stepped over to its successor. Reads the master file without touching the current
// FileDescription.
std::optional<std::string> new_file_name(shell::Session& s, float face_value,
                                         std::string_view face_value_text);

// Whether `name` is held by one of `descriptions` or by a non-empty file in the data
// directory.
bool is_taken(shell::Session& s, const std::vector<data::FileDescription>& descriptions,
              std::string_view name);

}  // namespace quarvel::maintenance
