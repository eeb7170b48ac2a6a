// Where the program keeps what is not in a collection folder (the backups, the collection
// ./run.sh starts), and which collection a command takes when --data is not given.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_system.h"
#include "data/settings.h"

namespace quarvel::data {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute. Throws data::Error
// when neither it nor HOME gives an absolute folder.
std::string data_home(const Settings& settings);
// The collection ./run.sh keeps: data_home()/quarvel.
std::string data_folder(const Settings& settings);
// Where the backups of every collection go, one folder each: data_home()/quarvel-backups.
std::string backups_root(const Settings& settings);

// Where a writer and the readers beside it keep their gates (data/directory_lock.h):
// $XDG_STATE_HOME/quarvel/locks, or ~/.local/state/quarvel/locks; empty when neither gives an
// absolute folder. Not the runtime folder: it is missing where a session manager did not
// make it (cron, su), and a reader must find the gate its writer uses.
std::string gates_folder(const Settings& settings);

// Which collection a command takes when --data is not given.
struct CollectionChoice {
    std::string folder;  // "." for the current folder
    // false: none of the places held a collection; `folder` is then $QUARVEL_DATA when set,
    // else the current folder: where the terminal program asks for the missing master file.
    bool found = false;
    // Where the rule looked, in order, as a message names them: {"the current folder", "."},
    // {"$QUARVEL_DATA", "/x"}, {"the data folder", "/home/me/.local/share/quarvel"}.
    std::vector<std::pair<std::string, std::string>> looked;
};

// The one rule: the current folder when it holds a COINMSTR, else $QUARVEL_DATA (as named,
// even where no collection is yet: the terminal program asks there for the missing master
// file), else the data folder when it holds a collection, else the current folder.
// `holds_master` says whether a folder holds a COINMSTR.
CollectionChoice choose_collection(
    const Settings& settings, const std::function<bool(const std::string& folder)>& holds_master);
// The question choose_collection() asks of the real folders: in the current folder any
// COINMSTR counts, as it always has (what it is, the command that opens it says); in
// another folder only a regular file, so a link or a device there does not choose it.
bool holds_master(FileSystem& fs, const std::string& folder);

}  // namespace quarvel::data
