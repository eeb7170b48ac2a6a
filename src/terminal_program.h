// The coin inventory on the terminal: what runs when the command line names no subcommand.
#pragma once

#include "cli/command_line.h"

namespace quarvel {

int run_terminal_program(cli::Context& ctx);

}  // namespace quarvel
