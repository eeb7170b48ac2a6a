// What a backup's MANIFEST may record of the backup itself, beside the files it lists: what
// made it and when. On lines of their own that begin with "# ", so they can never be taken
// for a file's line (which begins with its sum):
//   # kind: import
//   # time: 1798156800.123456789      (UTC seconds since 1970, nanoseconds optional)
// Backups written before these lines existed have none, and a line not understood is passed
// over, so that an older program still reads a newer backup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::backups {

// The names of what makes a backup, as backups record and list them.
inline constexpr std::string_view backup_kind_names[] = {
    "quit",         "before-session", "before-change", "import",
    "restore-file", "undo",           "revalue",       "manual"};

struct ManifestFacts {
    std::optional<std::string> kind;   // one of backup_kind_names
    std::optional<std::int64_t> time;  // UTC seconds
    bool operator==(const ManifestFacts&) const = default;
};

// Whether a MANIFEST line records a fact rather than a file.
bool is_fact_line(std::string_view line);
// The facts of a MANIFEST's text. A kind that is not one of the names above, or a time that
// is not a number of seconds, is not taken; of a fact given twice the first taken counts.
ManifestFacts manifest_facts(std::string_view manifest);
// The lines that record `facts`, each with its newline.
std::string fact_lines(const ManifestFacts& facts);

}  // namespace quarvel::backups
