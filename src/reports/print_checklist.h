// The grade checklist of one coin file: one printed row per coin type with its grade
// columns marked, leaving out the types already held at or above a chosen grade.
#pragma once

#include "shell/session.h"

namespace quarvel::reports {

void print_checklist(shell::Session& s);

}  // namespace quarvel::reports
