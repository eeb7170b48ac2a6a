// Choosing one coin file by face value and item number.
#pragma once

#include <optional>
#include <string_view>

#include "shell/session.h"

namespace quarvel::shell {

// The number of the chosen FileDescription in the master file, under the function's
// `title`; nullopt when the user left at the face-value question. Leaving at a later
// question throws BackToMenu.
std::optional<int> select_coin_file(Session& s, std::string_view title);

}  // namespace quarvel::shell
