// A backup's files whole, byte for byte, for the commands that put some of them back into
// the collection (restore of one file, undo), and the sums its MANIFEST lists, which tell two
// states apart without reading a file's data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backups/manifest_facts.h"
#include "data/file_system.h"

namespace quarvel::backups {

struct BackupFiles {
    // By the collection's name: "COINMSTR", "000001A1", "A/COINMSTR.NDX".
    std::map<std::string, std::vector<std::uint8_t>> files;
    ManifestFacts facts;
};

// Every file of the backup at `path`, read and checked as restore reads and checks them, held
// in memory up to most_state_bytes in all. Throws Error: damaged for a backup that does not
// check ("PATH: why"), io for a file that cannot be read or a backup too large to hold.
BackupFiles read_backup_files(data::FileSystem& fs, const std::string& path);

struct BackupSums {
    std::map<std::string, std::string> sums;  // by the collection's name, as above
    ManifestFacts facts;
};
// What the MANIFEST of the backup at `path` lists, its lines checked; the files after it are
// not read. Throws as read_backup_files.
BackupSums read_backup_sums(data::FileSystem& fs, const std::string& path);

}  // namespace quarvel::backups
