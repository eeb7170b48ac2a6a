// Sorts one coin file by date, by variety or as a type set (key S).
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

void sort_one_file(shell::Session& s);

}  // namespace quarvel::maintenance
