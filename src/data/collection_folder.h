// The collection folder as a whole: making a new, empty collection and making a folder the
// one the program works in.
#pragma once

#include <string>
#include <vector>

#include "data/file_system.h"

namespace quarvel::data {

// Makes `folder` and any missing parent through the seam and returns the folders it made,
// the outermost first, so a caller that fails later can remove exactly those. A folder that
// appears meanwhile (another program making it) is taken as found, not as made; a name that
// is a file is Error 76. Each folder made is durable in its parent when this returns; a
// failure takes back the folders made.
std::vector<std::string> make_missing_folders(FileSystem& fs, const std::string& folder);

// Refuses, by an Error whose exit status is 73, a folder without a master file that holds
// what a write of one leaves beside it (COINMSTR.BAK, a scratch file, the change journal):
// that is the collection itself, when the write was cut short, and a new master file would
// bury it. The message says what to do.
void refuse_cut_short_write(FileSystem& fs, const std::string& folder);

// Writes a new master file in `folder` holding one blank FileDescription: a master file of
// no descriptions would be taken for a missing one at the next start. A folder that already
// holds a COINMSTR is refused with Error 58 (file exists) and left as it was. The file
// appears whole or not at all.
void create_collection(FileSystem& fs, const std::string& folder);

// Makes `folder` the current directory, where the program finds its files by plain name.
void enter_folder(const std::string& folder);

// The absolute path of the folder the program works in; "" when the system cannot say.
std::string current_folder();

}  // namespace quarvel::data
