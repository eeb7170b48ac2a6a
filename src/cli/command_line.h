// The command line: `quarvel [--data DIR]` runs the terminal program, `quarvel COMMAND ...`
// one of the subcommands. Everything here reaches the collection through the data layer.
//
// Adding a subcommand
// -------------------
// 1. Write `Run setup_NAME(CLI::App& sub)` in src/cli/NAME.cpp (declared in NAME.h). It adds
//    the subcommand's own options and positionals to `sub`, bound to state it keeps (a
//    shared_ptr captured by the returned Run), sets a footer with "Example: quarvel NAME ..."
//    (the command-line tests look for it in every --help), and returns the Run that does
//    the work: options, the lock, a call into an engine and the messages. The engine goes in
//    collection, backups or exchange (a format, the reading of an outside file).
// 2. Add one line `{"NAME", "one-line summary", setup_NAME, DataFolder::chosen}` to the
//    table in src/cli/subcommands.cpp (`DataFolder::chosen` for a command on an existing
//    collection, which then takes the one default-folder rule without --data; leave it out
//    for one that makes or fills a folder). That is all the code: `--data`, `--help`, the
//    usage line, the exit statuses, the reporting of errors and the shell completions come
//    from the table. Options several subcommands share (--format, the table width) are in
//    src/cli/options.h.
// 3. A test in tests/cli/NAME_test.cpp on CliTest, a row in the README's table, a section in
//    doc/quarvel.1. doc/DEVELOPING.md walks through an example.
//
// A Run gets the Context after the whole command line has parsed. It writes results to
// ctx.out, takes the collection lock with ctx.lock() before it writes a data file (or
// ctx.read_lock() while a command that only reads reads the collection's files), and ends with a
// status: 0, or throws CommandError{status::..., "message"} (printed as "quarvel NAME: message" on
// ctx.err, NAME from the table). A data::Error that escapes is reported as "quarvel NAME: PATH:
// REASON" and ends with its exit_status when it carries one (an engine's refusal, a backups
// error), else status::io_error.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/directory_lock.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/settings.h"

namespace CLI {
class App;
}
namespace quarvel::syntax {
struct CommandLine;
}

namespace quarvel::cli {

// Exit statuses, shared with the terminal program.
namespace status = data::status;

// Ends a command with `exit_status`; what it says is data::describe() of it, after
// "quarvel NAME: " on stderr. An engine below the command line throws a data::Error with its
// exit_status set for the same end.
struct CommandError : data::Error {
    CommandError(int exit_status, std::string message);
    // A data failure, named by the path the user gave (not a scratch file standing in for
    // it), with the failure's number, errno and reason.
    CommandError(int exit_status, const data::Error& failure, std::string path);
};

// Runs `body`; a data::Error that escapes it ends the command as CommandError{status::io_error}
// naming `path`, the path the user gave (not a scratch file standing in for it). An error
// that carries its exit status (a CommandError, an engine's refusal) passes as it is.
template <typename Body>
auto naming(const std::string& path, Body&& body) {
    try {
        return body();
    } catch (const data::Error& e) {
        if (e.exit_status != 0) throw;
        throw CommandError{status::io_error, e, path};
    }
}

// What every command is given: the collection folder, the file-system seam and the streams.
// The command line makes one on the real file system; tests make theirs on a double.
struct Context {
    std::string data_dir = ".";  // --data DIR
    data::FileSystem& fs;
    std::ostream& out;
    std::ostream& err;
    std::istream* in = nullptr;  // what "-" reads
    std::string command = {};    // the subcommand's name from its table; empty for the terminal
                                 // program
    bool data_dir_given = false;
    // Where the settings come from: the process's environment, or a test's own.
    data::Environment env = data::process_environment();
    // Without --data, when no place held a collection: where the folder rule looked, for the
    // message that says so (see data::choose_collection).
    std::vector<std::pair<std::string, std::string>> looked = {};
    // Where the gates that let readers in beside a writer are kept (data/directory_lock.h);
    // empty for none: readers are then refused beside a writer.
    std::string gates_folder = {};

    data::Settings settings() const { return data::read_settings(env); }

    // One writer at a time on a collection: takes the folder's lock for as long as the
    // returned object lives, with its gate held, so readers wait until the command is done.
    // A folder in use throws CommandError{status::in_use} naming it; a folder that cannot be
    // opened throws CommandError{status::io_error}.
    std::unique_ptr<data::DirectoryLock> lock() const;
    // For a command that only reads: the collection as it is between two writes, for as long
    // as the returned object lives, which should be only while the files are read. Throws as
    // lock() does, 75 only for a writer that does not let readers in.
    std::unique_ptr<data::ReadLock> read_lock() const;
    // The folder as messages name it: absolute, so "." says where it is.
    std::string folder_shown() const;
};

// The one place an error of a command is written, on ctx.err: "quarvel NAME: PATH: REASON",
// or for the terminal program "quarvel: PATH: REASON (error N)". Returns the exit status: a
// CommandError's own, else status::io_error.
int report(const Context& ctx, const data::Error& e);
// A line a command writes on ctx.err. The program's own words (string literals, numbers)
// go as they are; every std::string or string_view (a path, a name, a reason built from
// them) has its control bytes escaped, so a folder name holding ESC or a newline can neither
// act on the terminal nor forge a line of its own.
class NoteLine {
  public:
    explicit NoteLine(std::ostream& err) : err_(err) {}
    NoteLine& operator<<(std::string_view text);
    NoteLine& operator<<(const std::string& text) { return *this << std::string_view(text); }
    NoteLine& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        err_ << manipulator;
        return *this;
    }
    template <typename T>
    NoteLine& operator<<(const T& value) {
        err_ << value;
        return *this;
    }

  private:
    std::ostream& err_;
};

// Starts a line of what a command says beside its result (a count, a file left out) on
// ctx.err: "quarvel NAME: ", NAME from the table, or "quarvel: " for the terminal program.
NoteLine note(const Context& ctx);

using Run = std::function<int(Context&)>;
using Setup = Run (*)(CLI::App& sub);

// The folder a subcommand works on when --data is not given.
enum class DataFolder {
    current,  // the current folder: what init makes, what restore fills
    chosen,   // the collection data::choose_collection() picks, as the terminal program does
};

struct Subcommand {
    const char* name;
    const char* summary;
    Setup setup;
    DataFolder data_folder = DataFolder::current;
};

// The table of subcommands (src/cli/subcommands.cpp).
std::span<const Subcommand> subcommands();

// Without --data: the collection the folder rule picks, in ctx.data_dir, and where it looked
// in ctx.looked when it found none.
void choose_data_folder(Context& ctx);

// The description of the command line `app` holds once every subcommand is set up: what its
// usage lines and the completion scripts are written from (syntax/command_syntax.h).
syntax::CommandLine syntax_of(CLI::App& app);

// Parses the command line and runs what it names; `terminal_program` runs when no
// subcommand is given. Every setting is read from `env`. Returns the exit status.
int run_command_line(int argc, const char* const* argv, const Run& terminal_program,
                     std::ostream& out, std::ostream& err, data::Environment env);

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION comes from project() in CMakeLists.txt, through the quarvel_cli target"
#endif
inline constexpr const char* version_text = "quarvel " QUARVEL_VERSION;

}  // namespace quarvel::cli
