// `quarvel completion bash|zsh|fish`: the shell's completion script, written from the parsed
// command line itself (syntax/completion.h), so a new subcommand or option is completed
// without a word here.
#pragma once

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_completion(CLI::App& sub);

}  // namespace quarvel::cli
