// Replacing a whole data file so that a crash, a power cut or a full disk leaves the old
// file or the new one, whole: write beside it, flush, rename over it, flush the folder.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "data/failure.h"
#include "data/file_system.h"

namespace quarvel::data {

// Makes `target` hold exactly `bytes`, through the scratch file `scratch` in the same
// folder. A leftover scratch file (or a link of that name) is removed and the scratch file
// created fresh, so nothing outside the folder is written through it. The target must not
// be open for writing. On a failure the scratch file is removed where possible and the
// failure goes on to the caller with `target` untouched unless the rename itself was done:
// `after_rename` runs as soon as `target` holds the new bytes, before the folder is flushed,
// so a caller can follow the new file even when that flush fails.
void replace_file(FileSystem& fs, const std::string& target, const std::string& scratch,
                  std::span<const std::uint8_t> bytes,
                  const std::function<void()>& after_rename = {});

// The end of replace_file for a scratch file its caller made fresh and wrote itself (one too
// large to hold in memory): flushes it, renames it over `target` and flushes the folder. On a
// failure before the rename the scratch file is left to the caller, which made it.
void put_scratch_in_place(FileSystem& fs, const std::string& scratch, const std::string& target);

// The end for a new file that must never replace one: the scratch file flushed, given the
// name `target` as a second name (which fails with error 58 when `target` exists, however
// late another program made it), the scratch name removed and the folder flushed. A file
// system that keeps one name per file gets a rename after a look at `target`, where only a
// file made between the two is replaced. On a failure `target` is not left behind; the
// scratch file is the caller's.
void put_scratch_at_new_name(FileSystem& fs, const std::string& scratch, const std::string& target);
// Errors of a second name that say the file system keeps one name per file.
bool no_second_names(const Error& f);

// A name beside `path` nobody can guess in advance, so no link can wait there for it: the
// name, a dot, 12 hex digits drawn afresh from the system and ".partial", within 255 bytes.
std::string fresh_scratch_name(const std::string& path);

// Removes a file and flushes its folder, so the removal survives a power cut.
void remove_durably(FileSystem& fs, const std::string& path);

}  // namespace quarvel::data
