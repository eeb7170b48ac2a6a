// `quarvel init [DIR]`: a new, empty collection.
#pragma once

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_init(CLI::App& sub);

}  // namespace quarvel::cli
