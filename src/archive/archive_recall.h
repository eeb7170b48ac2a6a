// Archive/Recall File (key A): moves coin files to an archive diskette and back, keeping an
// index of their FileDescriptions on the diskette.
#pragma once

#include "shell/session.h"

namespace quarvel::archive {

void archive_recall(shell::Session& s);

}  // namespace quarvel::archive
