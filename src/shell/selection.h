// Choosing one coin file by face value and item number.
#pragma once

#include "shell/session.h"

namespace quarvel::shell {

// Returns false when the user left at the face-value question (the entry text is then
// empty or "?"); leaving at a later question throws BackToMenu. On true the selected
// record number names the chosen FileDescription and the entry text holds the item number
// as typed.
bool select_coin_file(Session& s);

}  // namespace quarvel::shell
