// The usage line and the completion scripts written from a command line made by hand: texts
// each shell must quote, a fixed choice, a positional taking many, and the program's options
// offered only after a subcommand that takes them. The real command line is completed in the
// shells themselves by tests/e2e/completion_test.sh.
#include <gtest/gtest.h>

#include <string>

#include "syntax/completion.h"
#include "syntax/usage.h"

namespace quarvel::syntax {
namespace {

CommandLine sample() {
    const Item help{.names = {"-h", "--help"}, .help = "Print this help message and exit"};
    CommandLine line;
    line.options = {help, Item{.names = {"--data"},
                               .value = Value::folder,
                               .type = "DIR",
                               .help = "the collection folder"}};
    Command list{.name = "list", .summary = "the list's lines", .takes_program_options = true};
    list.options = {
        help,
        Item{.names = {"--format"},
             .value = Value::choice,
             .choices = {"csv", "json"},
             .type = "FORMAT",
             .help = "one of [csv, json]: the format's name"},
        Item{.names = {"-o", "--output"},
             .value = Value::file,
             .type = "FILE:NAME",
             .help = "a path such as C:\\"},
        Item{.names = {"--title"}, .value = Value::text, .type = "TEXT", .help = "a title"},
        Item{.names = {"--below"}, .value = Value::text, .help = "a limit", .required = true},
    };
    list.positionals = {
        Item{.names = {"KIND"},
             .value = Value::choice,
             .choices = {"all", "some"},
             .required = true},
        Item{.names = {"FILENAME"}, .value = Value::file, .many = true},
    };
    Command plain{.name = "plain", .summary = "nothing else"};
    plain.options = {help};
    line.commands = {list, plain};
    return line;
}

TEST(UsageLine, FromTheDescription) {
    const CommandLine line = sample();
    EXPECT_EQ(usage_line(line),
              "usage: quarvel [--data DIR] [list|plain] [ARGS...]  (quarvel "
              "--help for more)");
    // Options before positionals, a value without a name of its own as VALUE, --help left out.
    EXPECT_EQ(usage_line(line, "list"),
              "usage: quarvel [--data DIR] list [--format FORMAT] [-o FILE:NAME] [--title VALUE] "
              "--below VALUE KIND [FILENAME...]  (quarvel list --help for more)");
    EXPECT_EQ(usage_line(line, "plain"),
              "usage: quarvel [--data DIR] plain  (quarvel plain --help for more)");
    EXPECT_EQ(usage_line(line, "other"), usage_line(line));
}

TEST(CompletionScript, LinesOfEachShell) {
    const CommandLine line = sample();
    struct Case {
        const char* shell;
        const char* line;  // a whole line the script must hold
    };
    for (const Case& c : {
             // A choice; --data after `list` (which takes the program's options), not `plain`.
             Case{"bash", "                --format) _quarvel_words 'csv json'; return ;;"},
             Case{"bash", "                -o | --output) _quarvel_files; return ;;"},
             Case{"bash", "                --data) _quarvel_folders; return ;;"},
             Case{"bash",
                  "            if [[ $cur == -* ]]; then _quarvel_words '-h --help --format -o "
                  "--output --title --below --data'; else _quarvel_words 'all some'; fi"},
             Case{"bash",
                  "            if [[ $cur == -* ]]; then _quarvel_words '-h --help'; else "
                  "COMPREPLY=(); fi"},
             // Brackets of the help and colons of a name escaped for _arguments, the quote
             // of a summary closed and reopened, a positional taking many as '*'.
             Case{"zsh",
                  "                        '(--format)--format=[one of \\[csv, json\\]: the "
                  "format'\\''s name]:FORMAT:(csv json)' \\"},
             Case{"zsh",
                  "                        '(-o --output)-o+[a path such as "
                  "C:\\\\]:FILE\\:NAME:_files' \\"},
             Case{"zsh", "                        '1:KIND:(all some)' \\"},
             Case{"zsh", "                        '*:FILENAME:_files' \\"},
             Case{"zsh", "                'list:the list'\\''s lines'"},
             // fish reads a backslash inside single quotes as an escape: it is doubled.
             Case{"fish",
                  "complete -c quarvel -n '__quarvel_using list' -s o -l output -r -F -d "
                  "'a path such as C:\\\\'"},
             Case{"fish",
                  "complete -c quarvel -n '__quarvel_using list' -l format -x -a 'csv "
                  "json' -d 'one of [csv, json]: the format'\\''s name'"},
             Case{"fish",
                  "complete -c quarvel -n '__quarvel_using list' -l data -x -a "
                  "'(__fish_complete_directories)' -d 'the collection folder'"},
             Case{"fish", "complete -c quarvel -n '__quarvel_using list' -a 'all some'"},
         }) {
        const std::string script = completion_script(line, c.shell);
        EXPECT_NE(script.find(std::string("\n") + c.line + "\n"), std::string::npos)
            << c.shell << " lacks\n"
            << c.line << "\nin\n"
            << script;
    }
    EXPECT_EQ(completion_script(line, "tcsh"), "");
}

}  // namespace
}  // namespace quarvel::syntax
