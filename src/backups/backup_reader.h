// Reading a backup and checking every file against its lists, for restore, for the listing
// of the backups folder and for backup's own reading back of what it wrote.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "backups/job.h"
#include "backups/manifest.h"
#include "data/file_system.h"

namespace quarvel::backups {

// Where a checked backup's files go, one entry at a time.
class Sink {
  public:
    virtual ~Sink() = default;
    // The MANIFEST's text as it is, once it has been read and its lines checked.
    virtual void manifest(const std::string&) {}
    // Before the first file's data, once the MANIFEST has been read.
    virtual void listed(const std::vector<Listed>&) {}
    virtual void begin(const Listed&) {}
    virtual void write(const char*, std::size_t) {}
    virtual void end() {}
};

// A FIFO or a device would hold the open up, or never end: only a file (or a link to one) is
// a backup. Throws data::Error 75 naming `path` for anything else a name can lead to.
void refuse_unless_file(data::FileSystem& fs, const std::string& path);

// Reads the backup at `path` and checks it against its MANIFEST as it goes: the MANIFEST
// first, each entry refused before its data when the MANIFEST does not list it or gives
// another length, each file's data streamed to `sink` and its sum checked at its end.
// `archive` is the name messages give the file at `path`. Throws Refusal for a backup that
// does not check, data::Error for a call that fails, Error (io) for the library's own.
std::vector<Listed> read_backup(data::FileSystem& fs, const std::string& path,
                                const std::string& archive, Sink& sink);

// Reads the backup `archive` through `fs` and checks every file against the lists, writing
// nothing; returns its number of files. Throws Error: damaged for a backup that does not
// check, io for a file that cannot be read.
std::size_t verify_backup(data::FileSystem& fs, const std::string& archive);

// Runs `body`; running out of memory becomes an Error (io) saying what it was doing.
template <typename Body>
auto without_abort(const char* what, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw Error{Kind::io, std::string("not enough memory to ") + what};
    }
}

}  // namespace quarvel::backups
