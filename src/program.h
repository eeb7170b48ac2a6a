// The table of the main-menu functions, the one place that knows every function folder.
#pragma once

#include "shell/main_menu.h"

namespace quarvel {

// The main menu's items with the functions they run.
shell::MenuTable program_menu();

}  // namespace quarvel
