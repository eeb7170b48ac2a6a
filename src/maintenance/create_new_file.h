// Creates a coin file with its FileDescription: a starter file of one record, or a copy of
// all or part of another coin file (key N).
#pragma once

#include "shell/session.h"

namespace quarvel::maintenance {

void create_new_file(shell::Session& s);

}  // namespace quarvel::maintenance
