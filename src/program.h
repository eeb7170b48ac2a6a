// The table of the main-menu functions, the one place that knows every function folder.
#pragma once

#include "shell/main_menu.h"

namespace quarvel {

shell::FunctionTable program_functions();

}  // namespace quarvel
