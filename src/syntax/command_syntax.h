// The program's command line as plain data: its options, its subcommands with their summaries,
// options and positionals, and what value each takes. The command line reads it off its parser
// after the subcommands are set up; the usage lines and the shells' completion scripts are
// written from it alone (syntax/usage.h, syntax/completion.h), so they follow every new
// subcommand or option without a word of their own, and can be tested on a description made
// by hand, without the parser.
#pragma once

#include <string>
#include <vector>

namespace quarvel::syntax {

// What follows an option, or what a positional is.
enum class Value {
    none,    // a flag
    text,    // free text
    file,    // a file's path
    folder,  // a folder's path
    choice,  // one of `choices`
};

// An option or a positional. Every member has a default, so a description made by hand names
// only what it needs.
struct Item {
    std::vector<std::string> names = {};  // an option's short names, then its long ones ("-o",
                                          // "--output"); a positional's one name ("CSV")
    Value value = Value::none;
    std::vector<std::string> choices = {};  // what a Value::choice may be
    std::string type = {};  // the value's name in the help, such as FILE; may be empty
    std::string help = {};
    bool required = false;
    bool many = false;  // a positional taking more than one
};

struct Command {
    std::string name = {}, summary = {};
    std::vector<Item> options = {}, positionals = {};
    // The program's own options may come after the name as well: `quarvel NAME --data DIR`.
    bool takes_program_options = false;
};

struct CommandLine {
    std::vector<Item> options = {};  // of the program itself, such as --data and --help
    std::vector<Command> commands = {};
};

}  // namespace quarvel::syntax
