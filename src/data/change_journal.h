// The journal of a collection change as bytes: the names a change may touch, a step as one
// line of text, the CRC-32 seal, and the reading back of a journal found on the disk with
// every check it must pass (the format is described in data/collection_change.h).
//
// Kept apart from the making and following of the steps (collection_change.cpp) so that the
// journal is written and read in one place: what a commit writes is exactly what a recovery
// reads, and the checks of outside input sit beside the format they check. Only the change
// itself uses these; other layers see collection_change.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/collection_change.h"
#include "data/file_system.h"

namespace quarvel::data::journal {

// The drive folders a change may reach into, inside the collection folder.
inline constexpr std::string_view drive_names[] = {"A", "B"};

// Where a name of a change lies: the collection folder ("") or one of its drive folders.
struct Place {
    std::string folder;
    std::string name;
};

// Nothing for a name in a folder other than the collection folder or a drive folder.
std::optional<Place> place_of(std::string_view name);
// Why `name` may not be changed; empty when it may.
std::string target_problem(std::string_view name);

struct Step {
    bool put = false;
    int round = 1;
    std::string scratch;  // a put's scratch file, beside its target
    std::string target;   // as the journal names it: "COINMSTR", "000025A1", "A/NAME"
};

// A step as the journal writes it, ended by a newline.
std::string step_line(const Step& s);

// The path of a folder of the change: the collection folder `dir` for "", else a drive folder.
std::string folder_path(const std::string& dir, const std::string& folder);
std::string journal_path(const std::string& dir);
// The steps' folders in order of first use; the collection folder is named "".
std::vector<std::string> folders_of(const std::vector<Step>& steps);

// A whole file as bytes; nothing, and `too_long` set, when it is longer than `limit`.
std::string read_whole(FileSystem& fs, const std::string& path, std::uint64_t limit,
                       bool& too_long);

// The journal of `dir` as it is on the disk: none, torn, begun or committed with its steps,
// or refused with the reason.
struct Journal {
    JournalState::Kind kind = JournalState::Kind::none;
    std::string reason;
    std::vector<Step> steps;
};
Journal read_journal(FileSystem& fs, const std::string& dir);

}  // namespace quarvel::data::journal
