// Where the program keeps what is not in a collection folder (the backups, the collection
// ./run.sh starts), and which folder the terminal program opens when --data is not given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::cli {

// A variable of the environment; unset and empty read alike, as nothing.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute. Throws CommandError
// when neither it nor HOME gives an absolute folder.
std::string data_home(const Environment& env);
// The collection ./run.sh keeps: data_home()/quarvel.
std::string data_folder(const Environment& env);
// Where the backups of every collection go, one folder each: data_home()/quarvel-backups.
std::string backups_root(const Environment& env);

// Where a writer and the readers beside it keep their gates (data/directory_lock.h):
// $XDG_STATE_HOME/quarvel/locks, or ~/.local/state/quarvel/locks; empty when neither gives an
// absolute folder. Not the runtime folder: it is missing where a session manager did not
// make it (cron, su), and a reader must find the gate its writer uses.
std::string gates_folder(const Environment& env);

// The terminal program's collection folder when --data is not given: the current folder
// when it holds a COINMSTR, else $QUARVEL_DATA, else the data folder when it holds a
// collection, else the current folder, where the missing master file is asked for.
// `holds_master` says whether a folder holds a COINMSTR.
std::string terminal_folder(const Environment& env,
                            const std::function<bool(const std::string& folder)>& holds_master);

}  // namespace quarvel::cli
