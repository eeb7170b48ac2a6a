// Packs and sorts the master file (key M); archive and recall end with it too.
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

// Drops the FileDescriptions with a face value not above 0 and orders the rest by the first
// six characters of the file name, then the first year. The new master file is written
// beside the old one and renamed over it, so COINMSTR is always one of them whole; while it
// runs COINMSTR.BAK, when present, holds the whole previous master file.
void sort_master_file(shell::Session& s);

}  // namespace quarvel::maintenance
