// `quarvel completion bash|zsh|fish`: the shell's completion script, written from the parsed
// command line itself, so a new subcommand or option is completed without a word here.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace quarvel::cli {

Run setup_completion(CLI::App& sub);

// The script for `shell` ("bash", "zsh" or "fish") completing every subcommand and option of
// `app`, the program's whole command line. Any other name gives an empty string.
std::string completion_script(CLI::App& app, std::string_view shell);

}  // namespace quarvel::cli
