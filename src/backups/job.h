// What the backup engines are given and what they throw: a collection folder on the
// file-system seam, and an error that says which kind of stop it was. The error carries the
// exit status of its kind, which the command line ends with; the terminal program shows the
// message (and tells a damaged journal from the rest by the kind).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "data/directory_lock.h"
#include "data/failure.h"
#include "data/file_system.h"

namespace quarvel::backups {

enum class Kind {
    damaged,  // a backup that does not check against its lists
    taken,    // an output that would replace a file, or a folder that is not empty
    io,       // a file or folder that cannot be read or written
    absent,   // nothing holds what was asked for (no backup holds the file)
};

// exit_status: damaged 65, taken 73, absent 1; io 0, the front end's own (74 on the
// command line).
struct Error : data::Error {
    Kind kind;

    Error(Kind kind, std::string message);
    // A data failure, named by the path the user gave (not a scratch file standing in for
    // it), with the failure's number, errno and reason.
    Error(Kind kind, const data::Error& failure, std::string path);
};

struct Job {
    std::string data_dir;  // the collection folder; "" is the current one
    data::FileSystem& fs;
    // One line of what the work says beside its result (a drive folder taken, a file left
    // out); unset, nothing is said.
    std::function<void(const std::string& line)> note = {};
    // Takes the collection lock for as long as what it returns lives, throwing when it
    // cannot; unset when the caller holds the lock already.
    std::function<std::unique_ptr<data::DirectoryLock>()> lock = {};
    // Refuses, by throwing, an output that is a file the collection uses; unset, nothing is
    // refused (the backups folder lies outside every collection folder).
    std::function<void(const std::string& path)> refuse_output = {};

    std::string folder() const { return data_dir.empty() ? "." : data_dir; }
    void say(const std::string& line) const {
        if (note) note(line);
    }
};

// A data failure as an io Error naming `path`, whatever scratch name the failure met.
[[noreturn]] void failed(const std::string& path, const data::Error& f);

}  // namespace quarvel::backups
