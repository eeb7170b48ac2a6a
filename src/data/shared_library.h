// A shared library opened when a command first needs it. The tar.gz library of backup and
// restore brings a dozen libraries of its own (XML, Unicode tables, compressors); linked in the
// ordinary way, the dynamic linker maps and resolves all of them at every start of the
// terminal program, which never uses them, and that cost more than the rest of its start-up.
#pragma once

#include <string>
#include <utility>

#include "data/failure.h"

namespace quarvel::data {

// The library or one of its symbols could not be had; its message (and what()) names it and
// the reason. Not a Error: no file of the collection is concerned.
struct LibraryMissing : Error {
    explicit LibraryMissing(std::string why) : Error(0, 0, {}, std::move(why)) {}
};

class SharedLibrary {
  public:
    // Opens `soname` (as "libarchive.so.13") or throws LibraryMissing. The library stays
    // loaded for the rest of the process: what it handed out may be in use until the end.
    explicit SharedLibrary(const std::string& soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Leaves the library loaded (see above).
    ~SharedLibrary() = default;

    // The address of the function `name`; throws LibraryMissing if the library has none.
    void* symbol(const char* name) const;

  private:
    std::string soname_;
    void* handle_;
};

}  // namespace quarvel::data
