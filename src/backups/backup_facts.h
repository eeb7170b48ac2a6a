// What a backup records of itself at the head of its MANIFEST, beside the files it lists:
// what made it, when (UTC), the totals of the value report and each file's modification
// time, so that listing, ordering and pruning backups and telling whether the collection has
// changed since the newest one read the MANIFESTs alone. Each fact is a line of its own that
// begins with "# ", which no file line (it begins with the file's sum) can:
//   # kind: import
//   # time: 1798156800.123456789          UTC seconds since 1970, and nanoseconds
//   # coin-files: 7                       the totals of collection::totals_of
//   # records: 191
//   # blank-records: 2
//   # coins: 230
//   # cost: 123.45
//   # value: 456.78
//   # modified: 1798156800123456789  000001A1      nanoseconds, then the member as listed
// SHA256SUMS lists the files alone, as before, so `sha256sum -c` reads it unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backups/manifest.h"
#include "collection/snapshot.h"
#include "data/file_system.h"

namespace quarvel::backups {

// What made a backup.
enum class MadeBy {
    quit,
    before_session,
    before_change,
    import,
    restore_file,
    undo,
    revalue,
    manual
};
inline constexpr MadeBy every_maker[] = {
    MadeBy::quit,         MadeBy::before_session, MadeBy::before_change, MadeBy::import,
    MadeBy::restore_file, MadeBy::undo,           MadeBy::revalue,       MadeBy::manual};
// "quit", "before-session", ... as the MANIFEST and the listing name it.
std::string_view made_by_name(MadeBy m);
std::optional<MadeBy> made_by_of(std::string_view name);
// Only `quarvel backup` makes manual ones; they are never removed to keep the newest few.
inline bool is_automatic(MadeBy m) {
    return m != MadeBy::manual;
}

// A moment as backups record it: nanoseconds since 1970, UTC.
using UtcNanos = std::int64_t;
inline constexpr UtcNanos nanos_per_second = 1000000000;
inline std::int64_t seconds_of(UtcNanos t) {
    return t >= 0 ? t / nanos_per_second : -((-t + nanos_per_second - 1) / nanos_per_second);
}

struct BackupFacts {
    MadeBy made_by = MadeBy::manual;
    UtcNanos made = 0;
    std::optional<collection::SnapshotTotals> totals = {};
};

// The MANIFEST of a backup with these facts: the fact lines, then per file its modification
// time (where `files` has one) and its line as manifest_text() writes it.
std::string manifest_text(const std::vector<Listed>& files, const BackupFacts& facts);

// What the MANIFEST of a backup says, read without reading its members.
struct ManifestSummary {
    BackupFacts facts;
    // Whether the MANIFEST records them; a backup written before these lines existed gets
    // its kind from its name (manual when it carries "-manual", else quit) and its time from
    // its MANIFEST's entry in the archive (the moment it was written, in UTC), and has no
    // totals or modification times.
    bool kind_recorded = false;
    bool time_recorded = false;
    std::vector<Listed> files;  // each with its modification time where recorded
};

// Reads the MANIFEST at the start of the backup `path` and nothing after it, without the
// archive library (so the terminal program can tell at start-up whether its collection is
// backed up and still start as fast as it does). Throws Error: damaged for a backup whose
// start is not a MANIFEST this program can read, io for a file that cannot be read.
ManifestSummary read_manifest_summary(data::FileSystem& fs, const std::string& path);
// The same, but only what made the backup and when: no more than the start of the MANIFEST
// is read, so ordering a folder of backups costs little.
ManifestSummary read_manifest_head(data::FileSystem& fs, const std::string& path);

// The facts of a MANIFEST's text and the modification times by member; what cannot be read
// is passed over, so a newer program's lines do not stop an older one.
struct ParsedFacts {
    std::optional<MadeBy> made_by;
    std::optional<UtcNanos> made;
    std::optional<collection::SnapshotTotals> totals;
    std::vector<std::pair<std::string, std::int64_t>> modified;  // member, nanoseconds
};
ParsedFacts parse_facts(std::string_view manifest);

}  // namespace quarvel::backups
