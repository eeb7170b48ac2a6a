// Which files make up the collection a backup holds: the master file, the coin files it
// names and the drive folders' plain files. What a backup writes and what start-up compares
// with the newest backup are the same list, so both come from here.
#pragma once

#include <string>
#include <vector>

#include "backups/job.h"
#include "data/settings.h"

namespace quarvel::backups {

// The archive drive folders, relative to the collection folder unless absolute.
struct Drives {
    std::string a = data::default_drive_a;
    std::string b = data::default_drive_b;
};

struct SourceFile {
    std::string path;  // where it is read
    std::string name;  // the collection's name: "COINMSTR", "000001A1", "A/COINMSTR.NDX"
};

// The files of the collection in job.data_dir, the master file first, then the coin files in
// the master file's order, then each drive folder's files by name. Tells job.note which drive
// folders it took and what it left out. Throws Error (io) for a drive folder it must not
// follow or that is not a folder, and what the reading of the master file throws.
std::vector<SourceFile> collection_sources(const Job& job, const Drives& drives);

}  // namespace quarvel::backups
