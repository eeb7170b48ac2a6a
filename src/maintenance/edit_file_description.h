// Edit File Description (key D): change any field of one FileDescription, renaming its coin
// file when the name changes.
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

void edit_file_description(shell::Session& s);

}  // namespace quarvel::maintenance
