// The completion scripts for bash, zsh and fish, each written from one description of the
// command line read off the parsed CLI11 app: its subcommands, their options and positionals,
// the values an option takes (a fixed set, a file, a folder, or free text).
#include "cli/completion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <vector>

namespace quarvel::cli {
namespace {

constexpr std::array<const char*, 3> shells = {"bash", "zsh", "fish"};

// What follows an option, or what a positional is.
enum class Value { none, text, file, folder, choice };

struct Item {
    std::vector<std::string> names;  // -o, --output; a positional's one name
    Value value = Value::none;
    std::string choices;  // a set's names, a blank between them
    std::string type;     // the value's name in the help, such as FILE
    std::string help;
    bool many = false;  // a positional taking more than one
};

struct Command {
    std::string name, summary;
    std::vector<Item> options, positionals;
};

struct Model {
    std::vector<Item> options;  // of the program itself
    std::vector<Command> commands;
};

// CLI11 names a value "TYPE" or "TYPE:{a,b,c}" when a set of names checks it.
Item describe(const CLI::Option& o) {
    Item item;
    item.help = o.get_description();
    const std::string full = o.get_type_name();
    const std::size_t colon = full.find(':');
    item.type = full.substr(0, colon);
    if (o.get_positional()) {
        item.names.push_back(o.get_name());
        item.many = o.get_items_expected_max() > 1;
    } else {
        for (const std::string& s : o.get_snames()) item.names.push_back("-" + s);
        for (const std::string& l : o.get_lnames()) item.names.push_back("--" + l);
        if (o.get_expected_max() == 0) return item;  // a flag
    }
    const std::size_t open = full.find('{', colon == std::string::npos ? full.size() : colon);
    const std::size_t close = full.rfind('}');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        item.value = Value::choice;
        item.choices = full.substr(open + 1, close - open - 1);
        std::replace(item.choices.begin(), item.choices.end(), ',', ' ');
        return item;
    }
    // A positional's name says what it is where its type name is only the C++ type's.
    const std::string what = (o.get_positional() ? o.get_name() + " " : "") + item.type;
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
        if (m.options.back().value != Value::none) passed_down.push_back(m.options.back());
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return !s->get_disabled(); })) {
        Command c{sub->get_name(), sub->get_description(), {}, {}};
        for (const CLI::Option* o : sub->get_options()) {
            Item item = describe(*o);
            (o->get_positional() ? c.positionals : c.options).push_back(std::move(item));
        }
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
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// The names of `items`; with `valued`, only of those that take a value.
std::vector<std::string> names_of(const std::vector<Item>& items, bool valued = false) {
    std::vector<std::string> out;
    for (const Item& i : items) {
        if (!valued || i.value != Value::none)
            out.insert(out.end(), i.names.begin(), i.names.end());
    }
    return out;
}

// ---- bash ----------------------------------------------------------------------------

// What offers `words` (blank-separated) for the word being completed.
std::string bash_words(const std::string& words) {
    return "_quarvel_words " + single_quoted(words);
}

std::string bash_value(const Item& item) {
    switch (item.value) {
        case Value::choice:
            return bash_words(item.choices);
        case Value::file:
            return "_quarvel_files";
        case Value::folder:
            return "_quarvel_folders";
        default:
            return "COMPREPLY=()";
    }
}

// One arm of the case on the subcommand ('' for none yet): the value after an option that
// takes one, the option names for a word that starts with '-', else `rest`.
std::string bash_arm(const std::string& label, const std::vector<Item>& options,
                     const std::string& rest) {
    std::string arm = "        " + label + ")\n            case $prev in\n";
    for (const Item& o : options) {
        if (o.value == Value::none) continue;
        arm += "                " + joined(o.names, " | ") + ") " + bash_value(o) + "; return ;;\n";
    }
    return arm + "            esac\n            if [[ $cur == -* ]]; then " +
           bash_words(joined(names_of(options))) + "; else " + rest + "; fi\n            ;;\n";
}

std::string bash_script(const Model& m) {
    std::string s = R"sh(# Completion of quarvel for bash, written by `quarvel completion bash`.
_quarvel_words() { mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur"); }
_quarvel_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
_quarvel_folders() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
_quarvel() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' command='' i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits --name=value at the '='.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    # The subcommand is the first word that is neither an option nor its value.
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
)sh";
    if (const std::vector<std::string> valued = names_of(m.options, true); !valued.empty()) {
        s += "            " + joined(valued, " | ") + R"sh()
                [[ ${COMP_WORDS[i + 1]-} == = ]] && i=$((i + 1))
                i=$((i + 1))
                ;;
)sh";
    }
    s += R"sh(            = | -*) ;;
            *)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    case $command in
)sh";
    std::vector<std::string> names;
    for (const Command& c : m.commands) names.push_back(c.name);
    s += bash_arm("''", m.options, bash_words(joined(names)));
    for (const Command& c : m.commands) {
        s += bash_arm(c.name, c.options,
                      c.positionals.empty() ? "COMPREPLY=()" : bash_value(c.positionals[0]));
    }
    return s + R"sh(    esac
}
complete -F _quarvel quarvel
)sh";
}

// ---- zsh -----------------------------------------------------------------------------

// Text inside _arguments' [...]; and a name or message between its colons.
std::string zsh_escaped(const std::string& text, std::string_view special) {
    std::string out;
    for (char ch : text) {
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

std::string zsh_action(const Item& item) {
    switch (item.value) {
        case Value::choice:
            return "(" + item.choices + ")";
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
        value = ":" + zsh_between_colons(o.type.empty() ? "value" : o.type) + ":" + zsh_action(o);
    }
    std::string exclude = "(" + joined(o.names) + ")";
    const bool ends = o.names.size() == 2 && (o.names[1] == "--help" || o.names[1] == "--version");
    if (ends || (o.names.size() == 1 && o.names[0] == "--version")) exclude = "(- *)";
    std::string entries;
    for (const std::string& n : o.names) {
        std::string name = n;
        if (o.value != Value::none) name += n.size() > 2 ? "=" : "+";
        std::string item = exclude;
        item.append(name).append("[").append(zsh_bracketed(o.help)).append("]").append(value);
        entries.append(indent).append(single_quoted(item)).append(" \\\n");
    }
    return entries;
}

std::string zsh_positional(const Item& p, int number, const std::string& indent) {
    const std::string where = p.many ? "*" : std::to_string(number);
    return indent +
           single_quoted(where + ":" + zsh_between_colons(p.names.at(0)) + ":" + zsh_action(p)) +
           " \\\n";
}

std::string zsh_script(const Model& m) {
    std::string s = R"sh(#compdef quarvel
# Completion of quarvel for zsh, written by `quarvel completion zsh`.
_quarvel() {
    local curcontext=$curcontext state line ret=1
    typeset -A opt_args
    _arguments -C \
)sh";
    for (const Item& o : m.options) s += zsh_option(o, "        ");
    s += R"sh(        '1:command:->command' \
        '*::argument:->argument' && ret=0
    case $state in
        command)
            local -a commands=(
)sh";
    for (const Command& c : m.commands) {
        s +=
            "                " + single_quoted(zsh_between_colons(c.name) + ":" + c.summary) + "\n";
    }
    s += R"sh(            )
            _describe -t commands 'quarvel command' commands && ret=0
            ;;
        argument)
            curcontext=${curcontext%:*:*}:quarvel-$words[1]:
            case $words[1] in
)sh";
    const std::string indent(24, ' ');
    for (const Command& c : m.commands) {
        s += "                " + c.name + ")\n                    _arguments \\\n";
        for (const Item& o : c.options) s += zsh_option(o, indent);
        int number = 1;
        for (const Item& p : c.positionals) s += zsh_positional(p, number++, indent);
        s += indent + "&& ret=0\n                    ;;\n";
    }
    return s + R"sh(            esac
            ;;
    esac
    return ret
}
if [[ ${zsh_eval_context[-1]-} == loadautofunc ]]; then
    _quarvel "$@"
else
    compdef _quarvel quarvel
fi
)sh";
}

// ---- fish ----------------------------------------------------------------------------

// What completes a positional of this kind; an option's value takes -x (or -r for a file,
// which may be followed by more) before it.
std::string fish_words(const Item& item) {
    switch (item.value) {
        case Value::choice:
            return " -a " + single_quoted(item.choices);
        case Value::file:
            return " -F";
        case Value::folder:
            return " -a '(__fish_complete_directories)'";
        default:
            return "";
    }
}

std::string fish_option(const Item& o, const std::string& condition) {
    std::string line = "complete -c quarvel -n " + single_quoted(condition);
    for (const std::string& n : o.names) {
        line += n.size() > 2 && n[1] == '-' ? " -l " + n.substr(2) : " -s " + n.substr(1);
    }
    if (o.value != Value::none) line += (o.value == Value::file ? " -r" : " -x") + fish_words(o);
    return line + " -d " + single_quoted(o.help) + "\n";
}

std::string fish_script(const Model& m) {
    std::string s = R"sh(# Completion of quarvel for fish, written by `quarvel completion fish`.
# The subcommand: the first word that is neither an option nor its value.
function __quarvel_command
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        switch $words[1]
)sh";
    if (const std::vector<std::string> valued = names_of(m.options, true); !valued.empty()) {
        s += "            case " + joined(valued) + "\n                set -e words[1]\n";
    }
    s += R"sh(            case '-*'
            case '*'
                echo $words[1]
                return 0
        end
        set -e words[1]
    end
    return 1
end
function __quarvel_using
    set -l command (__quarvel_command)
    and test "$command" = $argv[1]
end
complete -c quarvel -f
)sh";
    for (const Item& o : m.options) s += fish_option(o, "not __quarvel_command");
    for (const Command& c : m.commands) {
        s += "complete -c quarvel -n 'not __quarvel_command' -a " + single_quoted(c.name) + " -d " +
             single_quoted(c.summary) + "\n";
    }
    for (const Command& c : m.commands) {
        const std::string condition = "__quarvel_using " + c.name;
        for (const Item& o : c.options) s += fish_option(o, condition);
        if (const std::string what = c.positionals.empty() ? "" : fish_words(c.positionals[0]);
            !what.empty()) {
            s += "complete -c quarvel -n " + single_quoted(condition) + what + "\n";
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
    auto shell = std::make_shared<std::string>();
    sub.add_option("SHELL", *shell, "the shell the script is for")
        ->required()
        ->check(CLI::IsMember(std::vector<std::string>(shells.begin(), shells.end())));
    sub.footer(
        "Example: quarvel completion bash > ~/.local/share/bash-completion/completions/quarvel\n"
        "See quarvel(1).");
    CLI::App* program = sub.get_parent();
    return [shell, program](Context& ctx) {
        ctx.out << completion_script(*program, *shell);
        return status::ok;
    };
}

}  // namespace quarvel::cli
