// The command line: the terminal program, or a subcommand.
#include <iostream>

#include "cli/command_line.h"
#include "data/settings.h"
#include "terminal_program.h"

int main(int argc, char** argv) {
    return quarvel::cli::run_command_line(argc, argv, quarvel::run_terminal_program, std::cout,
                                          std::cerr, quarvel::data::process_environment());
}
