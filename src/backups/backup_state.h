// A backup as a collection state: its master file and coin files read into a
// collection::Snapshot, each checked against its lists as restore checks it, and what its
// MANIFEST records of itself. What diff, the listing of backups and history compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "backups/manifest_facts.h"
#include "collection/snapshot.h"
#include "data/file_system.h"

namespace quarvel::backups {

struct BackupState {
    collection::Snapshot snapshot;
    std::size_t files = 0;  // every file it holds, those of the drive folders too
    ManifestFacts facts;
};

// The most bytes of coin records one reading holds; a backup that would need more is refused
// (io) rather than exhaust memory. Far above what a real collection's counts need.
inline constexpr std::uint64_t most_state_bytes = std::uint64_t{512} << 20;

// Reads the backup at `path` through the reader restore uses, so it checks exactly as
// restore does. The master file and the coin files it names become the snapshot, each held
// only as far as a record count can read it; the drive folders' files are checked and left
// out. Throws Error: damaged, "PATH: MEMBER: REASON", for an archive that cannot be read to
// its end as a tar.gz or does not check against its lists (MEMBER the file being read, or the
// list at fault); io for a file that cannot be opened or read, a missing archive library, or
// a backup too large to hold.
BackupState read_backup_state(data::FileSystem& fs, const std::string& path);

}  // namespace quarvel::backups
