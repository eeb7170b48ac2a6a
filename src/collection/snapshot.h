// A whole collection in memory, as one state of it: the master file's descriptions and each
// coin file's records, read from a backup's members or from the collection folder, and its
// totals as the value report gives them. What diff, backups and history compare.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/file_system.h"
#include "data/records.h"

namespace quarvel::collection {

// What is wrong with a state's files. The snapshot still holds what the program would read
// (a count past the file reads zero records past its end, a missing file reads as blank
// records), so its totals agree with the value report's, a file named twice aside; whether
// damage makes a command refuse is the command's choice.
enum class DamageKind {
    master_too_long,      // more descriptions than a 16-bit count reaches: none taken
    partial_description,  // the master file is not a whole number of descriptions long
    bad_file_name,        // a description names no plain coin-file name: the file is left out
    named_twice,          // a second description names the same coin file: left out
    negative_count,       // a record count below 0: no record taken
    count_over_maximum,   // a record count past 1000
    missing_file,         // a description names a file the state does not hold
    count_past_file,      // a record count past the whole records the file holds
    not_finite,           // a face value, value or cost that is infinite or not a number
};

struct Damage {
    DamageKind kind;
    std::string file;     // "COINMSTR" or the coin file's name (code page 437)
    int description = 0;  // from 1; 0 for the master file as a whole
    int record = 0;       // from 1; 0 for a whole file
    std::string reason;   // lower case, for "PATH: FILE: REASON"
};

// One coin file as its description in the master file names it.
struct SnapshotFile {
    int description = 0;  // its place in the master file, from 1
    data::FileDescription described;
    std::string name;      // the file name without its padding (code page 437)
    bool missing = false;  // the state holds no such file
    int record_count = 0;  // the description's record count, 0 for one below 0
    // Records 1 to the record count, as far as the file holds them (a partial last record
    // read on as zero bytes). Those past the end of the file are all zero bytes, as the
    // program reads them: blank records, not held here, so that a count that lies costs no
    // memory.
    std::vector<data::CoinRecord> records;
    int records_past_file() const { return record_count - static_cast<int>(records.size()); }
};

struct Snapshot {
    // Every description the master file's length counts, blank ones included.
    std::vector<data::FileDescription> descriptions;
    // Each description that names a plain coin-file name no description before it names,
    // in master-file order.
    std::vector<SnapshotFile> files;
    std::vector<Damage> damage;
};

// Up to `most` bytes from the start of coin file `name` (fewer when it is shorter), or
// nothing when the state holds no file of that name.
using CoinFileReader = std::function<std::optional<std::vector<std::uint8_t>>(
    const std::string& name, std::size_t most)>;

// A state from the master file's bytes and a reader of its coin files. Never throws for what
// the bytes hold; only what `read` throws passes through.
Snapshot snapshot_from_bytes(std::span<const std::uint8_t> master, const CoinFileReader& read);
// The same over files held in memory (a backup's members), by code page 437 file name.
Snapshot snapshot_from_bytes(std::span<const std::uint8_t> master,
                             const std::map<std::string, std::vector<std::uint8_t>>& coin_files);
// The collection in folder `dir` ("" for the current one), read through `fs` without
// writing or creating anything. Only the counted records of each coin file are read. A file
// that cannot be read (a missing master file, a link, a fault) throws data::Error.
Snapshot snapshot_from_folder(data::FileSystem& fs, const std::string& dir);

// What a state holds in all, counted as the value report counts it: every file of `files`,
// every counted record (blank ones and those past the end of a file too), cost and value
// summed file by file.
struct SnapshotTotals {
    long files = 0, records = 0, blank_records = 0, coins = 0;
    float cost = 0, value = 0;
    bool operator==(const SnapshotTotals&) const = default;
};
SnapshotTotals totals_of(const Snapshot& snapshot);

}  // namespace quarvel::collection
