// The coin inventory on the terminal: what runs when the command line names no subcommand.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "data/directory_lock.h"
#include "data/settings.h"

namespace quarvel {

// The collection folder the session works in, with its lock, held until the session ends.
struct OpenedCollection {
    std::string folder;
    std::unique_ptr<data::DirectoryLock> lock;
};

// What the terminal program is given by whatever starts it.
struct TerminalStart {
    std::ostream& err;      // what the program says outside its screens
    data::Environment env;  // where its settings come from
    // Picks the collection folder and takes its lock; throws, for the caller to report,
    // when it cannot (another Quarvel holds it). Called once the terminal is known to do.
    std::function<OpenedCollection()> open_collection;
};

// Returns the exit status (data/exit_status.h, 128 + N for signal N).
int run_terminal_program(const TerminalStart& start);

}  // namespace quarvel
