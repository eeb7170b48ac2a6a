// The command line: the terminal program, or a subcommand. Here, above both, the command
// line's context becomes what the terminal program is given.
#include <iostream>
#include <utility>

#include "cli/command_line.h"
#include "data/settings.h"
#include "terminal_program.h"

namespace {

int terminal_program(quarvel::cli::Context& ctx) {
    return quarvel::run_terminal_program(
        {ctx.err, ctx.env, [&ctx] {
             quarvel::cli::choose_data_folder(ctx);
             auto lock = ctx.lock();
             return quarvel::OpenedCollection{ctx.data_dir, std::move(lock)};
         }});
}

}  // namespace

int main(int argc, char** argv) {
    return quarvel::cli::run_command_line(argc, argv, terminal_program, std::cout, std::cerr,
                                          quarvel::data::process_environment());
}
