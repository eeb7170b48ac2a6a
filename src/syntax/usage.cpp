#include "syntax/usage.h"

#include <algorithm>

namespace quarvel::syntax {
namespace {

bool is_help(const Item& item) {
    return std::find(item.names.begin(), item.names.end(), "--help") != item.names.end();
}

// One option or positional as a usage line shows it: "--below GRADE", "[-o FILE]", "CSV",
// "[FILENAME...]". An option goes by its first name, its short one when it has one.
std::string usage_item(const Item& item, bool positional) {
    std::string shown = item.names.at(0);
    if (positional) {
        if (item.many) shown += "...";
    } else if (item.value != Value::none) {
        shown +=
            ' ' + (item.type.empty() || item.type == "TEXT" ? std::string("VALUE") : item.type);
    }
    return item.required ? shown : "[" + shown + "]";
}

// "usage: quarvel [--data DIR]": what may come before a subcommand.
std::string program_words(const CommandLine& line) {
    std::string words = "usage: quarvel";
    for (const Item& o : line.options) {
        if (o.value != Value::none) words += ' ' + usage_item(o, false);
    }
    return words;
}

}  // namespace

std::string usage_line(const CommandLine& line, std::string_view command) {
    const auto named = std::find_if(line.commands.begin(), line.commands.end(),
                                    [command](const Command& c) { return c.name == command; });
    if (command.empty() || named == line.commands.end()) {
        std::string names;
        for (const Command& c : line.commands) names += (names.empty() ? "" : "|") + c.name;
        return program_words(line) + " [" + names + "] [ARGS...]  (quarvel --help for more)";
    }
    std::string usage = program_words(line) + ' ' + named->name;
    for (const Item& o : named->options) {
        if (!is_help(o)) usage += ' ' + usage_item(o, false);
    }
    for (const Item& p : named->positionals) usage += ' ' + usage_item(p, true);
    return usage + "  (quarvel " + named->name + " --help for more)";
}

}  // namespace quarvel::syntax
