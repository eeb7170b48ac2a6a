// Delete One File (key O): remove one FileDescription from the master file and its coin
// file from the disk.
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

void delete_one_file(shell::Session& s);

}  // namespace quarvel::maintenance
