// The one-line usage the command line prints under a command line that did not parse, or a
// command that refused what it was given: "usage: quarvel [--data DIR] needed --below GRADE
// [-o FILE]  (quarvel needed --help for more)". The full help is the parser's own.
#pragma once

#include <string>
#include <string_view>

#include "syntax/command_syntax.h"

namespace quarvel::syntax {

// The usage line of the subcommand `command` of `line`, or of the program itself when
// `command` is empty or names none of them. The program's options that take a value come
// before the subcommand (its flags, --help and --version, end a run on their own); then the
// subcommand's options but --help, then its positionals.
std::string usage_line(const CommandLine& line, std::string_view command = {});

}  // namespace quarvel::syntax
