// The completion scripts of bash, zsh and fish for the program's command line, written from
// its description alone: every subcommand with its summary, every option with its help, and
// for each value what the shell should offer (a fixed set, files, folders, or nothing for free
// text). Every text from the description is quoted for the shell it lands in.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "syntax/command_syntax.h"

namespace quarvel::syntax {

// The shells there is a script for.
inline constexpr std::array<const char*, 3> shells = {"bash", "zsh", "fish"};

// The script for `shell`, one of `shells`, completing every subcommand and option of `line`.
// Any other name gives an empty string.
std::string completion_script(const CommandLine& line, std::string_view shell);

}  // namespace quarvel::syntax
