// The completion scripts for bash, zsh and fish, each written from one description of the
// command line read off the parsed CLI11 app: its subcommands, their options and positionals,
// the values an option takes (a fixed set, a file, a folder, or free text).
#include "cli/completion.h"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <ostream>
#include <vector>

namespace quarvel::cli {
namespace {

// The SHELL argument is checked against this list, and completion_script() needs a branch for each
// name in it.
constexpr std::array<const char*, 3> shells = {"bash", "zsh", "fish"};

// What follows an option, or what a positional is.
enum class Value { none, text, file, folder, choice };

// One option or positional in a form none of the shells owns; describe() fills it and the three
// script writers only read it.
struct Item {
    std::vector<std::string> names;  // -o, --output; a positional's one name
    Value value = Value::none;
    std::vector<std::string> choices;
    std::string type;  // the value's name in the help, such as FILE
    std::string help;
    bool many = false;  // a positional taking more than one
};

struct Command {
    std::string name, summary;
    std::vector<Item> options, positionals;
};

// All that the script writers know of the command line. Program options that take a value appear
// twice: here, and copied into each command that falls through.
struct Model {
    std::vector<Item> options;  // of the program itself
    std::vector<Command> commands;
};

// CLI11 names a value "TYPE" or "TYPE:{a,b,c}" when a set of names checks it.
Item describe(const CLI::Option& o) {
    Item item;
    item.help = o.get_description();
    // For "TEXT:{csv,json}" the type becomes TEXT and the choices csv and json. Without a colon,
    // substr() takes the whole name.
    const std::string full = o.get_type_name();
    const std::size_t colon = full.find(':');
    item.type = full.substr(0, colon);
    if (o.get_positional()) {
        item.names.push_back(o.get_name());
        item.many = o.get_items_expected_max() > 1;
    } else {
        // Short names go in before long ones; zsh_option() relies on that order when it looks for
        // --help in second place.
        for (const std::string& s : o.get_snames()) item.names.push_back("-" + s);
        for (const std::string& l : o.get_lnames()) item.names.push_back("--" + l);
        if (o.get_expected_max() == 0) return item;  // a flag
    }
    // The brace is looked for only from the colon on. With no colon the search starts at the end
    // of the string and finds nothing, so the item is not a choice.
    const std::size_t open = full.find('{', colon == std::string::npos ? full.size() : colon);
    const std::size_t close = full.rfind('}');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        item.value = Value::choice;
        const std::string list = full.substr(open + 1, close - open - 1);
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = list.find(',', from);
            // After the last comma, `comma` is npos and the count is larger than what is left, so
            // substr() takes the rest of the list.
            item.choices.push_back(list.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        return item;
    }
    // A positional's name says what it is where its type name is only the C++ type's.
    const std::string what = (o.get_positional() ? o.get_name() + " " : "") + item.type;
    // A case-sensitive search for a part of a word, so a type such as OUTFILE counts as a file.
    // DIR is tried first and wins when both kinds of word occur.
    auto says = [&what](const char* word) { return what.find(word) != std::string::npos; };
    if (says("DIR")) {
        item.value = Value::folder;
    } else if (says("FILE") || says("CSV") || says("ARCHIVE") || says("PATH")) {
        item.value = Value::file;
    } else {
        item.value = Value::text;
    }
    return item;
}

Model read_model(CLI::App& app) {
    Model m;
    std::vector<Item> passed_down;  // what a subcommand that falls through takes as well
    for (const CLI::Option* o : app.get_options()) {
        m.options.push_back(describe(*o));
        // Only options with a value are handed down; flags stay with the program.
        if (m.options.back().value != Value::none) passed_down.push_back(m.options.back());
    }
    // Called with a filter, get_subcommands() returns the subcommands defined; without one it
    // would return only those parsed, which in a real run is just the completion command.
    for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return !s->get_disabled(); })) {
        Command c{sub->get_name(), sub->get_description(), {}, {}};
        for (const CLI::Option* o : sub->get_options()) {
            Item item = describe(*o);
            (o->get_positional() ? c.positionals : c.options).push_back(std::move(item));
        }
        // Lets `quarvel NAME --data DIR` complete as well, matching what the parser accepts.
        if (sub->get_fallthrough()) {
            c.options.insert(c.options.end(), passed_down.begin(), passed_down.end());
        }
        m.commands.push_back(std::move(c));
    }
    return m;
}

std::string joined(const std::vector<std::string>& words, const char* between = " ") {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
    return out;
}

// Inside single quotes for any of the three shells: a quote ends, is escaped, and reopens.
std::string single_quoted(const std::string& text) {
    // For example, it's becomes 'it'\''s'.
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// ---- bash ----------------------------------------------------------------------------

std::string bash_value(const Item& item) {
    // Gives a shell command that fills COMPREPLY. Free text clears it, so nothing is offered.
    switch (item.value) {
        case Value::choice:
            return "_quarvel_words " + single_quoted(joined(item.choices));
        case Value::file:
            return "_quarvel_files";
        case Value::folder:
            return "_quarvel_folders";
        default:
            return "COMPREPLY=()";
    }
}

// The case arms that complete the value after an option that takes one.
std::string bash_option_values(const std::vector<Item>& options, const std::string& indent) {
    std::string out;
    for (const Item& o : options) {
        // A flag gets no arm: the word after it is completed as if the flag were not there. An
        // option with a value gives an arm such as `-o | --output) _quarvel_files; return ;;`.
        if (o.value == Value::none) continue;
        out += indent + joined(o.names, " | ") + ") " + bash_value(o) + "; return ;;\n";
    }
    return out;
}

std::vector<std::string> all_names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& i : items) out.insert(out.end(), i.names.begin(), i.names.end());
    return out;
}

// The generated function works in three steps: it settles the current and previous word, scans for
// the subcommand, then enters that command's arm. There the value of a preceding option comes
// first, then option names if the word starts with a dash, then the positional. For --data=x bash
// gives the words --data, = and x, so on the = the current word is emptied, and on x the previous
// word is taken from two places back.
std::string bash_script(const Model& m) {
    std::string s =
        "# Completion of quarvel for bash, written by `quarvel completion bash`.\n"
        "_quarvel_words() { mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\"); }\n"
        "_quarvel_files() {\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
        "}\n"
        "_quarvel_folders() {\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
        "}\n"
        "_quarvel() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev='' command='' i\n"
        "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        "    # bash splits --name=value at the '='.\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur=\n"
        "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
        "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
        "    fi\n"
        "    # The subcommand is the first word that is neither an option nor its value.\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case ${COMP_WORDS[i]} in\n";
    // The scan must step over the values of these options, or a folder name would be taken for the
    // subcommand. With `quarvel --data coins export`, i goes from 1 to 2 in the arm and to 3 in
    // the loop, where it finds export. With --data=coins the = is one more word and the arm's
    // first line skips it.
    std::vector<std::string> valued;
    for (const Item& o : m.options) {
        if (o.value != Value::none) valued.insert(valued.end(), o.names.begin(), o.names.end());
    }
    // With no names the arm would begin with a bare parenthesis, which bash cannot parse.
    if (!valued.empty()) {
        s += "            " + joined(valued, " | ") +
             ")\n"
             "                [[ ${COMP_WORDS[i + 1]-} == = ]] && i=$((i + 1))\n"
             "                i=$((i + 1))\n"
             "                ;;\n";
    }
    // Must follow the arm above: case takes the first match, and -* would match --data too and
    // leave its value unskipped.
    s += "            = | -*) ;;\n"
         "            *)\n"
         "                command=${COMP_WORDS[i]}\n"
         "                break\n"
         "                ;;\n"
         "        esac\n"
         "    done\n"
         "    case $command in\n"
         "        '')\n"
         "            case $prev in\n";
    // The empty command means the scan found no subcommand, so this arm offers the program's own
    // options and the subcommand names.
    s += bash_option_values(m.options, "                ");
    std::vector<std::string> names;
    for (const Command& c : m.commands) names.push_back(c.name);
    s += "            esac\n"
         "            if [[ $cur == -* ]]; then _quarvel_words " +
         single_quoted(joined(all_names(m.options))) + "; else _quarvel_words " +
         single_quoted(joined(names)) +
         "; fi\n"
         "            ;;\n";
    for (const Command& c : m.commands) {
        s += "        " + c.name +
             ")\n"
             "            case $prev in\n";
        s += bash_option_values(c.options, "                ");
        // Only the first positional is used, and it serves every word of the command that is
        // neither an option nor an option's value.
        const std::string rest =
            c.positionals.empty() ? "COMPREPLY=()" : bash_value(c.positionals[0]);
        s += "            esac\n"
             "            if [[ $cur == -* ]]; then _quarvel_words " +
             single_quoted(joined(all_names(c.options))) + "; else " + rest +
             "; fi\n"
             "            ;;\n";
    }
    s += "    esac\n"
         "}\n"
         "complete -F _quarvel quarvel\n";
    return s;
}

// ---- zsh -----------------------------------------------------------------------------

// Text inside _arguments' [...]; and a name or message between its colons.
std::string zsh_escaped(const std::string& text, std::string_view special) {
    std::string out;
    for (char ch : text) {
        // The backslash is escaped whatever `special` holds, since it is the escape character
        // itself. With "[]" the text "a [b]" becomes "a \[b\]".
        if (ch == '\\' || special.find(ch) != std::string_view::npos) out += '\\';
        out += ch;
    }
    return out;
}
std::string zsh_bracketed(const std::string& text) {
    return zsh_escaped(text, "[]");
}
std::string zsh_between_colons(const std::string& text) {
    return zsh_escaped(text, ":");
}

// The last part of an _arguments entry. A single space stands for a value that is required but has
// no matches to offer; "_files -/" offers folders only.
std::string zsh_action(const Item& item) {
    switch (item.value) {
        case Value::choice:
            return "(" + joined(item.choices) + ")";
        case Value::file:
            return "_files";
        case Value::folder:
            return "_files -/";
        default:
            return " ";
    }
}

// One _arguments entry per option name: -o and --output exclude each other, and --help the rest.
std::string zsh_option(const Item& o, const std::string& indent) {
    std::string value;
    if (o.value != Value::none) {
        // Gives ":FILE:_files", for instance. The middle part is the heading shown for the value,
        // so an option without a type name gets the word "value".
        value = ":" + zsh_between_colons(o.type.empty() ? "value" : o.type) + ":" + zsh_action(o);
    }
    std::string exclude = "(" + joined(o.names) + ")";
    const bool ends = o.names.size() == 2 && (o.names[1] == "--help" || o.names[1] == "--version");
    // "(- *)" rules out all other options and all arguments, because nothing useful can follow
    // --help or --version.
    if (ends || (o.names.size() == 1 && o.names[0] == "--version")) exclude = "(- *)";
    std::string entries;
    for (const std::string& n : o.names) {
        std::string name = n;
        // The suffix says where the value may stand: "=" allows --output=x or a separate word, "+"
        // allows -ox or a separate word. Two characters is the length of a short name such as -o.
        if (o.value != Value::none) name += n.size() > 2 ? "=" : "+";
        std::string item = exclude;
        item.append(name).append("[").append(zsh_bracketed(o.help)).append("]").append(value);
        entries.append(indent).append(single_quoted(item)).append(" \\\n");
    }
    return entries;
}

std::string zsh_positional(const Item& p, int number, const std::string& indent) {
    // "*" covers all remaining arguments, a number just that one. A first positional SHELL with
    // the three shell names gives '1:SHELL:(bash zsh fish)'.
    const std::string where = p.many ? "*" : std::to_string(number);
    return indent +
           single_quoted(where + ":" + zsh_between_colons(p.names.at(0)) + ":" + zsh_action(p)) +
           " \\\n";
}

std::string zsh_script(const Model& m) {
    std::string s =
        "#compdef quarvel\n"
        "# Completion of quarvel for zsh, written by `quarvel completion zsh`.\n"
        "_quarvel() {\n"
        "    local curcontext=$curcontext state line ret=1\n"
        "    typeset -A opt_args\n"
        "    _arguments -C \\\n";
    for (const Item& o : m.options) s += zsh_option(o, "        ");
    // The doubled colon after * makes zsh cut $words down to the remaining arguments, so in the
    // argument state $words[1] is the subcommand, whatever options came before it.
    s += "        '1:command:->command' \\\n"
         "        '*::argument:->argument' && ret=0\n"
         "    case $state in\n"
         "        command)\n"
         "            local -a commands=(\n";
    for (const Command& c : m.commands) {
        // _describe splits at the first unescaped colon, so only the name needs escaping; the
        // summary may hold colons.
        s +=
            "                " + single_quoted(zsh_between_colons(c.name) + ":" + c.summary) + "\n";
    }
    s += "            )\n"
         "            _describe -t commands 'quarvel command' commands && ret=0\n"
         "            ;;\n"
         "        argument)\n"
         "            curcontext=${curcontext%:*:*}:quarvel-$words[1]:\n"
         "            case $words[1] in\n";
    for (const Command& c : m.commands) {
        s += "                " + c.name +
             ")\n"
             "                    _arguments \\\n";
        const std::string indent(24, ' ');
        std::string arguments;
        for (const Item& o : c.options) arguments += zsh_option(o, indent);
        // zsh counts positionals from 1, and the subcommand's name is not among them.
        int number = 1;
        for (const Item& p : c.positionals) arguments += zsh_positional(p, number++, indent);
        // Each entry ends in a continuation backslash, so this last line completes the command
        // even when there are no entries.
        s += arguments + "                        && ret=0\n                    ;;\n";
    }
    // The script works in two ways: autoloaded from fpath it is itself the body of _quarvel and
    // must call the function it has just defined; sourced, it only registers it.
    s += "            esac\n"
         "            ;;\n"
         "    esac\n"
         "    return ret\n"
         "}\n"
         "if [[ ${zsh_eval_context[-1]-} == loadautofunc ]]; then\n"
         "    _quarvel \"$@\"\n"
         "else\n"
         "    compdef _quarvel quarvel\n"
         "fi\n";
    return s;
}

// ---- fish ----------------------------------------------------------------------------

std::string fish_value(const Item& item) {
    // The script switches file completion off for quarvel as a whole, so a file value needs -F to
    // bring it back. -x means a value is required and files are not offered; a flag adds nothing.
    switch (item.value) {
        case Value::choice:
            return " -x -a " + single_quoted(joined(item.choices));
        case Value::file:
            return " -r -F";
        case Value::folder:
            return " -x -a '(__fish_complete_directories)'";
        case Value::text:
            return " -x";
        default:
            return "";
    }
}

std::string fish_option(const Item& o, const std::string& condition) {
    std::string line = "complete -c quarvel -n " + single_quoted(condition);
    for (const std::string& n : o.names) {
        // fish wants names without dashes: --output becomes "-l output" and -o becomes "-s o".
        line += n.size() > 2 && n[1] == '-' ? " -l " + n.substr(2) : " -s " + n.substr(1);
    }
    return line + fish_value(o) + " -d " + single_quoted(o.help) + "\n";
}

std::string fish_script(const Model& m) {
    // Separated by spaces, as fish's case takes several patterns, where bash and zsh need a bar.
    std::string valued;
    for (const Item& o : m.options) {
        if (o.value == Value::none) continue;
        for (const std::string& n : o.names) valued += (valued.empty() ? "" : " ") + n;
    }
    std::string s =
        "# Completion of quarvel for fish, written by `quarvel completion fish`.\n"
        "# The subcommand: the first word that is neither an option nor its value.\n"
        "function __quarvel_command\n"
        "    set -l words (commandline -opc)\n"
        "    set -e words[1]\n"
        "    while set -q words[1]\n"
        "        switch $words[1]\n";
    // This arm drops the option and the end of the loop drops its value, so `--data coins export`
    // leaves export. --data=coins is one word: it falls to the '-*' arm and is dropped once.
    if (!valued.empty()) {
        s += "            case " + valued +
             "\n"
             "                set -e words[1]\n";
    }
    // The function's status matters as much as its output: it fails when no subcommand is found,
    // and `not __quarvel_command` below depends on that.
    s += "            case '-*'\n"
         "            case '*'\n"
         "                echo $words[1]\n"
         "                return 0\n"
         "        end\n"
         "        set -e words[1]\n"
         "    end\n"
         "    return 1\n"
         "end\n"
         "function __quarvel_using\n"
         "    set -l command (__quarvel_command)\n"
         "    and test \"$command\" = $argv[1]\n"
         "end\n"
         "complete -c quarvel -f\n";
    // Offered only until a subcommand is typed; after that the copies in each command's own
    // options take over.
    for (const Item& o : m.options) s += fish_option(o, "not __quarvel_command");
    for (const Command& c : m.commands) {
        s += "complete -c quarvel -n 'not __quarvel_command' -a " + single_quoted(c.name) + " -d " +
             single_quoted(c.summary) + "\n";
    }
    for (const Command& c : m.commands) {
        const std::string condition = "__quarvel_using " + c.name;
        for (const Item& o : c.options) s += fish_option(o, condition);
        if (!c.positionals.empty()) {
            const Item& p = c.positionals[0];
            std::string what;
            if (p.value == Value::choice) what = " -a " + single_quoted(joined(p.choices));
            if (p.value == Value::file) what = " -F";
            if (p.value == Value::folder) what = " -a '(__fish_complete_directories)'";
            // A free-text positional has nothing to offer, so no line is written for it.
            if (!what.empty()) {
                s += "complete -c quarvel -n " + single_quoted(condition) + what + "\n";
            }
        }
    }
    return s;
}

}  // namespace

std::string completion_script(CLI::App& app, std::string_view shell) {
    if (shell == "bash") return bash_script(read_model(app));
    if (shell == "zsh") return zsh_script(read_model(app));
    if (shell == "fish") return fish_script(read_model(app));
    return {};
}

Run setup_completion(CLI::App& sub) {
    // Parsing fills this string after the setup has returned, so it cannot be a local; the copy of
    // the pointer in the returned Run keeps it alive until then.
    auto shell = std::make_shared<std::string>();
    sub.add_option("SHELL", *shell, "the shell the script is for")
        ->required()
        ->check(CLI::IsMember(std::vector<std::string>(shells.begin(), shells.end())));
    sub.footer(
        "Example: quarvel completion bash > ~/.local/share/bash-completion/completions/quarvel\n"
        "See quarvel(1).");
    // Not owned: the program's App must outlive the Run. The model is read when the Run is called,
    // not here, because subcommands later in the table have not been added yet.
    CLI::App* program = sub.get_parent();
    return [shell, program](Context& ctx) {
        ctx.out << completion_script(*program, *shell);
        return status::ok;
    };
}

}  // namespace quarvel::cli
