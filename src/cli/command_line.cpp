// The parser shared by the terminal program and every subcommand, and the one place that
// turns what a command throws into a message and an exit status.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <ostream>
#include <utility>
#include <vector>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/standard_output.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

constexpr const char* footer_text =
    R"(With no command, runs the coin inventory in an 80x25 (or larger) terminal on the --data
folder; without it, on the current folder when it holds a COINMSTR, else $QUARVEL_DATA,
else $XDG_DATA_HOME/quarvel when it holds a collection, else the current folder. The
collection as it was before a session or an import and as it is after it are backed up
into $XDG_DATA_HOME/quarvel-backups (quarvel backups lists them).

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
  QUARVEL_DATA      the coin inventory's collection when --data is not given and the
                    current folder holds no COINMSTR
  XDG_DATA_HOME     where the data folder and the backups are (default ~/.local/share)
  NO_COLOR          set and not empty: no colours, highlights in reverse video
  ESCDELAY          milliseconds to tell Escape from a key sequence (default 25)
  COLUMNS           the width the tables of search, stats and needed fit, when 40 or
                    more (default: the terminal's width, else 80)

Exit status: 0 done; 1 failed; 2 bad command line; 65 bad input data;
73 the output already exists or is a file of the collection;
74 a file or folder cannot be read or written;
75 the collection folder is in use by another Quarvel.
See quarvel(1).)";

std::string usage_line() {
    std::string names;
    for (const Subcommand& c : subcommands()) {
        if (!names.empty()) names += '|';
        names += c.name;
    }
    return "usage: quarvel [--data DIR] [" + names + "] [ARGS...]  (quarvel --help for more)";
}

}  // namespace

CommandError::CommandError(int exit_status_, std::string message_)
    : data::Error(0, 0, {}, std::move(message_)), exit_status(exit_status_) {}

CommandError::CommandError(int exit_status_, const data::Error& failure, std::string path_)
    : data::Error(failure.number, failure.errno_value, std::move(path_), failure.message),
      exit_status(exit_status_) {}

NoteLine& NoteLine::operator<<(std::string_view text) {
    err_ << rules::escaped_controls(text);
    return *this;
}

NoteLine note(const Context& ctx) {
    ctx.err << (ctx.command.empty() ? std::string("quarvel: ") : "quarvel " + ctx.command + ": ");
    return NoteLine(ctx.err);
}

int report(const Context& ctx, const data::Error& e) {
    const auto* command_error = dynamic_cast<const CommandError*>(&e);
    NoteLine line = note(ctx);
    line << data::describe(e);
    // The terminal program's failures are the error trap's: its number is the one a user of
    // the screens knows.
    if (ctx.command.empty() && e.number != 0) line << " (error " << e.number << ')';
    line << '\n';
    return command_error ? command_error->exit_status : status::io_error;
}

std::string ended_by_failure(const data::Error& e) {
    return "quarvel: ended by a failure: " + rules::escaped_controls(data::describe(e)) +
           " (error " + std::to_string(e.number) + ")";
}

std::string Context::folder_shown() const {
    return data::make_posix_file_system()->absolute_path(data_dir);
}

std::unique_ptr<data::DirectoryLock> Context::lock() const {
    const std::string where = folder_shown();
    std::unique_ptr<data::DirectoryLock> held;
    try {
        held = data::lock_directory(where);
    } catch (const data::Failure& f) {
        throw CommandError{status::io_error, f, where};
    }
    if (!held) {
        throw CommandError{status::in_use, "the collection folder " + where +
                                               " is in use by another Quarvel; finish that "
                                               "one first, then start again"};
    }
    return held;
}

int run_command_line(int argc, const char* const* argv, const Run& terminal_program,
                     std::ostream& out, std::ostream& err) {
    CLI::App app{"Quarvel keeps a coin collection on an 80x25 colour text screen.", "quarvel"};
    const auto fs = data::make_posix_file_system();
    Context ctx{".", *fs, out, err, &std::cin};
    app.add_option("--data", ctx.data_dir, "the collection folder (default: the current one)")
        ->type_name("DIR");
    app.set_version_flag("--version", version_text, "print the version and exit");
    app.require_subcommand(0, 1);
    app.footer(footer_text);

    struct Parsed {
        CLI::App* app;
        const char* name;  // as the table has it, for every message of the command
        Run run;
    };
    std::vector<Parsed> commands;
    for (const Subcommand& c : subcommands()) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        // `quarvel NAME --data DIR` as well as `quarvel --data DIR NAME`.
        sub->fallthrough();
        sub->footer("See quarvel(1).");
        commands.push_back({sub, c.name, c.setup(*sub)});
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {  // --help, --version
            app.exit(e, out, err);
            return status::ok;
        }
        // CLI11 quotes what was typed, which a script may have taken from a file name.
        err << "quarvel: " << rules::escaped_controls(e.what()) << '\n' << usage_line() << '\n';
        return status::usage;
    }
    ctx.data_dir_given = app.count("--data") > 0;

    const Run* run = &terminal_program;
    for (const Parsed& c : commands) {
        if (c.app->parsed()) {
            ctx.command = c.name;
            run = &c.run;
        }
    }
    // A reader that went away is a write that fails, reported below with status 74, and every
    // scratch file is removed on the way out; the terminal program keeps its own handling.
    if (!ctx.command.empty()) data::ignore_output_signals();
    int result = status::ok;
    try {
        result = (*run)(ctx);
    } catch (const data::Error& e) {
        result = report(ctx, e);
        if (result == status::usage) err << usage_line() << '\n';
    }
    // What a command printed is its result: when standard output could not take it (a full
    // disk, a closed pipe) the command did not do its job, whatever it returned. The terminal
    // program draws on the screen instead.
    if (!ctx.command.empty()) {
        out.flush();
        if (!out && (result == status::ok || result == status::failed)) {
            result = report(ctx, CommandError{status::io_error, "cannot write standard output"});
        }
    }
    return result;
}

}  // namespace quarvel::cli
