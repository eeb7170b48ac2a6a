// How a new coin file gets its 8-character name: the first name for a face value, and the
// successor of a name already used for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel::rules {

// The face-value text padded on the left with "0" to six characters, every "." made "0",
// then "A1", or with a point "0" in front and "A" after. A text longer than six characters
// cannot be padded: nullopt.
std::optional<std::string> first_name(std::string_view face_value_text);

// The name after `name` (8 characters): the serial character counts on, a serial "9" goes
// back to "1" with the next series character. nullopt when the series is used up: after
// "Z9", and after a serial letter "Z" (names of face values written with a point).
std::optional<std::string> successor_name(std::string_view name);

}  // namespace quarvel::rules
