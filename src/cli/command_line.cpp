// The parser shared by the terminal program and every subcommand, the one place that turns
// what a command throws into a message and an exit status, and the reading of the parsed
// command line into the syntax layer's description that the usage lines come from.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/places.h"
#include "data/standard_output.h"
#include "rules/escaped_name.h"
#include "syntax/command_syntax.h"
#include "syntax/usage.h"

namespace quarvel::cli {
namespace {

constexpr const char* footer_text =
    R"(With no command, runs the coin inventory in an 80x25 (or larger) terminal on the --data
folder. Without --data, it and every command on a collection take the current folder when
it holds a COINMSTR, else $QUARVEL_DATA, else $XDG_DATA_HOME/quarvel when it holds a
collection (init and restore: the current folder). The collection as it was before a
session, an import or a revalue and as it is after it are backed up into
$XDG_DATA_HOME/quarvel-backups (quarvel backups lists them).

Environment:
  QUARVEL_PRINTER   a file printer lines are appended to, or |command to pipe them to
                    (default PRINTER.TXT in the collection folder)
  QUARVEL_PRINTER_CHARSET
                    cp437 sends printed text as stored; otherwise it is UTF-8
  QUARVEL_DRIVE_A, QUARVEL_DRIVE_B
                    the folders that stand for archive drives A: and B: (default A, B)
  QUARVEL_BACKUPS   how many of the newest automatic backups to keep (default 10), besides
                    the newest of each of the last 30 days and 12 months; manual ones stay;
                    0 makes none and removes none
  QUARVEL_DATA      the collection of every command when --data is not given and the
                    current folder holds no COINMSTR
  XDG_DATA_HOME     where the data folder and the backups are (default ~/.local/share)
  XDG_STATE_HOME    where the log and the readers' gates are (default ~/.local/state)
  TMPDIR            where export --format xlsx to stdout writes its scratch (default /tmp)
  NO_COLOR          set and not empty: no colours, highlights in reverse video
  ESCDELAY          milliseconds to tell Escape from a key sequence (default 25)
  COLUMNS           the width the tables of search, stats and needed fit, when 40 or
                    more (default: the terminal's width, else 80)

Exit status: 0 done; 1 failed, or no collection opened; 2 bad command line;
65 bad input data; 73 the output already exists or is a file of the collection;
74 a file or folder cannot be read or written;
75 the collection folder is in use by another Quarvel.
See quarvel(1).)";

// An option or positional of CLI11's as the syntax layer describes it. CLI11 names a value
// "TYPE" or "TYPE:{a,b,c}" when a set of names checks it; what a path is, file or folder, is
// told by the words of its type name (or a positional's name).
syntax::Item described(const CLI::Option& o) {
    syntax::Item item;
    item.help = o.get_description();
    item.required = o.get_required();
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
        item.value = syntax::Value::choice;
        std::istringstream names(full.substr(open + 1, close - open - 1));
        for (std::string name; std::getline(names, name, ',');) item.choices.push_back(name);
        return item;
    }
    // A positional's name says what it is where its type name is only the C++ type's.
    const std::string what = (o.get_positional() ? o.get_name() + " " : "") + item.type;
    auto says = [&what](const char* word) { return what.find(word) != std::string::npos; };
    if (says("DIR")) {
        item.value = syntax::Value::folder;
    } else if (says("FILE") || says("CSV") || says("ARCHIVE") || says("PATH")) {
        item.value = syntax::Value::file;
    } else {
        item.value = syntax::Value::text;
    }
    return item;
}

// A lock of the collection folder `where` taken by `take`, which gives none when another
// Quarvel holds it.
template <typename Take>
auto held(const std::string& where, Take&& take) {
    auto lock = naming(where, take);
    if (!lock) {
        throw CommandError{status::in_use, "the collection folder " + where +
                                               " is in use by another Quarvel; finish that "
                                               "one first, then start again"};
    }
    return lock;
}

struct Parsed {
    CLI::App* app;
    const char* name;  // as the table has it, for every message of the command
    Run run;
    DataFolder data_folder;
};

// Every subcommand of the table on `app`, each with the Run its setup returned.
std::vector<Parsed> add_subcommands(CLI::App& app) {
    std::vector<Parsed> commands;
    for (const Subcommand& c : subcommands()) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        // `quarvel NAME --data DIR` as well as `quarvel --data DIR NAME`.
        sub->fallthrough();
        sub->footer("See quarvel(1).");
        commands.push_back({sub, c.name, c.setup(*sub), c.data_folder});
    }
    return commands;
}

// The subcommand the command line named, if any.
const Parsed* parsed_command(const std::vector<Parsed>& commands) {
    for (const Parsed& c : commands) {
        if (c.app->parsed()) return &c;
    }
    return nullptr;
}

// The usage line of the command named, or of the program when none was.
std::string usage_of(CLI::App& app, const Parsed* command) {
    return syntax::usage_line(syntax_of(app), command ? command->name : "");
}

// A command line that does not parse, under the name of the subcommand it named, if any;
// --help and --version end here too, with status 0.
int parse_failed(CLI::App& app, const CLI::ParseError& e, Context& ctx, const Parsed* command) {
    if (e.get_exit_code() == 0) {
        app.exit(e, ctx.out, ctx.err);
        return status::ok;
    }
    if (command) ctx.command = command->name;
    // CLI11 quotes what was typed, which a script may have taken from a file name: a note
    // line escapes it.
    note(ctx) << std::string_view(e.what()) << '\n' << usage_of(app, command) << '\n';
    return status::usage;
}

// Runs the command named, or the terminal program, and turns what it throws into a message
// and a status.
int run_parsed(CLI::App& app, Context& ctx, const Parsed* command, const Run& terminal_program) {
    if (command) ctx.command = command->name;
    // A reader that went away is a write that fails, reported below with status 74, and every
    // scratch file is removed on the way out; the terminal program keeps its own handling.
    if (command) data::ignore_output_signals();
    int result = status::ok;
    try {
        if (command && command->data_folder == DataFolder::chosen) choose_data_folder(ctx);
        result = command ? command->run(ctx) : terminal_program(ctx);
    } catch (const data::Error& e) {
        result = report(ctx, e);
        if (result == status::usage) ctx.err << usage_of(app, command) << '\n';
    }
    // What a command printed is its result: when standard output could not take it (a full
    // disk, a closed pipe) the command did not do its job, whatever it returned. The terminal
    // program draws on the screen instead.
    if (command) {
        ctx.out.flush();
        if (!ctx.out && (result == status::ok || result == status::failed)) {
            result = report(ctx, CommandError{status::io_error, "cannot write standard output"});
        }
    }
    return result;
}

}  // namespace

CommandError::CommandError(int exit_status_, std::string message_)
    : data::Error(0, 0, {}, std::move(message_)) {
    exit_status = exit_status_;
}

CommandError::CommandError(int exit_status_, const data::Error& failure, std::string path_)
    : data::Error(failure.number, failure.errno_value, std::move(path_), failure.message) {
    exit_status = exit_status_;
}

NoteLine& NoteLine::operator<<(std::string_view text) {
    err_ << rules::escaped_controls(text);
    return *this;
}

NoteLine note(const Context& ctx) {
    ctx.err << (ctx.command.empty() ? std::string("quarvel: ") : "quarvel " + ctx.command + ": ");
    return NoteLine(ctx.err);
}

int report(const Context& ctx, const data::Error& e) {
    NoteLine line = note(ctx);
    line << data::describe(e);
    // The terminal program's failures are the error trap's: its number is the one a user of
    // the screens knows.
    if (ctx.command.empty() && e.number != 0) line << " (error " << e.number << ')';
    line << '\n';
    return e.exit_status != 0 ? e.exit_status : status::io_error;
}

// The path is resolved by a file system made here, not by ctx.fs, so a double in the context has
// no effect on it or on the folder lock() takes.
std::string Context::folder_shown() const {
    return data::make_posix_file_system()->absolute_path(data_dir);
}

std::unique_ptr<data::DirectoryLock> Context::lock() const {
    const std::string where = folder_shown();
    return held(where, [&] {
        return data::lock_directory(
            where, gates_folder.empty() ? nullptr : data::open_gate(gates_folder, where));
    });
}

std::unique_ptr<data::ReadLock> Context::read_lock() const {
    const std::string where = folder_shown();
    return held(where, [&] { return data::lock_for_reading(where, gates_folder); });
}

syntax::CommandLine syntax_of(CLI::App& app) {
    syntax::CommandLine line;
    for (const CLI::Option* o : app.get_options()) line.options.push_back(described(*o));
    for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return !s->get_disabled(); })) {
        syntax::Command c{sub->get_name(), sub->get_description(), {}, {}, sub->get_fallthrough()};
        for (const CLI::Option* o : sub->get_options()) {
            (o->get_positional() ? c.positionals : c.options).push_back(described(*o));
        }
        line.commands.push_back(std::move(c));
    }
    return line;
}

void choose_data_folder(Context& ctx) {
    if (ctx.data_dir_given) return;
    const data::CollectionChoice choice = data::choose_collection(
        ctx.settings(),
        [&ctx](const std::string& folder) { return data::holds_master(ctx.fs, folder); });
    ctx.data_dir = choice.folder;
    ctx.looked = choice.found ? decltype(choice.looked){} : choice.looked;
}

int run_command_line(int argc, const char* const* argv, const Run& terminal_program,
                     std::ostream& out, std::ostream& err, data::Environment env) {
    CLI::App app{"Quarvel keeps a coin collection on an 80x25 colour text screen.", "quarvel"};
    const auto fs = data::make_posix_file_system();
    Context ctx{".", *fs, out, err, &std::cin};
    ctx.env = std::move(env);
    ctx.gates_folder = data::gates_folder(ctx.settings());
    app.add_option("--data", ctx.data_dir, "the collection folder (default: see below)")
        ->type_name("DIR");
    app.set_version_flag("--version", version_text, "print the version and exit");
    app.require_subcommand(0, 1);
    app.footer(footer_text);
    const std::vector<Parsed> commands = add_subcommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return parse_failed(app, e, ctx, parsed_command(commands));
    }
    ctx.data_dir_given = app.count("--data") > 0;
    return run_parsed(app, ctx, parsed_command(commands), terminal_program);
}

}  // namespace quarvel::cli
