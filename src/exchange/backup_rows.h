// The listing of a backups folder as text, CSV and JSON lines: per backup its number (what a
// BACKUP argument takes), time, what made it, files and the value report's totals, then a
// row per coin file that changed since the backup before it, with the columns of a diff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "collection/collection_diff.h"
#include "collection/snapshot.h"

namespace quarvel::exchange {

// One backup as the backups engine read it, the newest first; its number is its place in
// the listing, from 1.
struct ListedBackup {
    std::string time;           // local time, "YYYY-MM-DD HH:MM:SS"
    std::int64_t recorded = 0;  // UTC seconds
    std::string kind;           // what made it
    std::string path;
    std::uint64_t bytes = 0;           // the archive's length
    std::optional<std::size_t> files;  // none: it is damaged, and `fault` says why
    collection::SnapshotTotals totals;
    std::string fault;
    std::vector<collection::DiffRow> changes;  // the coin-file rows since the one before it
};

// A heading line per backup, its changes below it indented, and a last line of how many
// there are and the `bytes` the backups folder takes.
void write_backups_text(std::ostream& os, const std::vector<ListedBackup>& listed,
                        std::uint64_t bytes, const std::string& folder);
// A row per backup with the diff columns empty, then one per change with the backup's number
// and time alone; the header first, each line ended by CRLF.
void write_backups_csv(std::ostream& os, const std::vector<ListedBackup>& listed);
// An object a backup, its changes in it as an array.
void write_backups_json(std::ostream& os, const std::vector<ListedBackup>& listed);

}  // namespace quarvel::exchange
