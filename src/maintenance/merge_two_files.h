// Merge Two Files (key T): one new coin file holding the records of two others, under a
// new name and a new FileDescription.
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

void merge_two_files(shell::Session& s);

}  // namespace quarvel::maintenance
