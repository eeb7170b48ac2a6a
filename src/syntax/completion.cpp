// Each script is one fixed frame, the same for every command line, with the parts that come
// from the description written into it: a case arm, an _arguments entry or a complete line
// per subcommand and option.
#include "syntax/completion.h"

#include <string>
#include <vector>

namespace quarvel::syntax {
namespace {

std::string joined(const std::vector<std::string>& words, const char* between = " ") {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
    return out;
}

// Inside single quotes for bash and zsh: a quote ends, is escaped, and reopens.
std::string single_quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// The same for fish, where a backslash inside single quotes escapes the next one or a quote:
// each is doubled, so a text that ends in one does not run on past its closing quote.
std::string fish_quoted(const std::string& text) {
    std::string doubled;
    for (char ch : text) doubled.append(ch == '\\' ? 2 : 1, ch);
    return single_quoted(doubled);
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

// The options offered after the name of `c`: its own, then the program's that take a value
// when they may follow it.
std::vector<Item> offered(const CommandLine& line, const Command& c) {
    std::vector<Item> options = c.options;
    if (!c.takes_program_options) return options;
    for (const Item& o : line.options) {
        if (o.value != Value::none) options.push_back(o);
    }
    return options;
}

// ---- bash ----------------------------------------------------------------------------

// What offers `words` (blank-separated) for the word being completed.
std::string bash_words(const std::string& words) {
    return "_quarvel_words " + single_quoted(words);
}

std::string bash_value(const Item& item) {
    switch (item.value) {
        case Value::choice:
            return bash_words(joined(item.choices));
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

std::string bash_script(const CommandLine& m) {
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
        s += bash_arm(c.name, offered(m, c),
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

std::string zsh_script(const CommandLine& m) {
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
        for (const Item& o : offered(m, c)) s += zsh_option(o, indent);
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
            return " -a " + fish_quoted(joined(item.choices));
        case Value::file:
            return " -F";
        case Value::folder:
            return " -a '(__fish_complete_directories)'";
        default:
            return "";
    }
}

std::string fish_option(const Item& o, const std::string& condition) {
    std::string line = "complete -c quarvel -n " + fish_quoted(condition);
    for (const std::string& n : o.names) {
        line += n.size() > 2 && n[1] == '-' ? " -l " + n.substr(2) : " -s " + n.substr(1);
    }
    if (o.value != Value::none) line += (o.value == Value::file ? " -r" : " -x") + fish_words(o);
    return line + " -d " + fish_quoted(o.help) + "\n";
}

std::string fish_script(const CommandLine& m) {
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
        s += "complete -c quarvel -n 'not __quarvel_command' -a " + fish_quoted(c.name) + " -d " +
             fish_quoted(c.summary) + "\n";
    }
    for (const Command& c : m.commands) {
        const std::string condition = "__quarvel_using " + c.name;
        for (const Item& o : offered(m, c)) s += fish_option(o, condition);
        if (const std::string what = c.positionals.empty() ? "" : fish_words(c.positionals[0]);
            !what.empty()) {
            s += "complete -c quarvel -n " + fish_quoted(condition) + what + "\n";
        }
    }
    return s;
}

}  // namespace

std::string completion_script(const CommandLine& line, std::string_view shell) {
    if (shell == "bash") return bash_script(line);
    if (shell == "zsh") return zsh_script(line);
    if (shell == "fish") return fish_script(line);
    return {};
}

}  // namespace quarvel::syntax
