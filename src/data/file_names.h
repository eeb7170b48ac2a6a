// Choosing the name of a new coin file in a collection: the file-name rule applied to what
// the master file and the data directory already hold. Create New File, Merge and import
// all name their new files here.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::data {

// The successor of the greatest file-name field among the first `master_count`
// FileDescriptions of `master` with this face value, or the first name when there is none;
// nullopt means "TOO MANY FILES". A face-value text too long for a first name raises
// error 5. A name another FileDescription already holds, or that a non-empty file in the
// data directory bears, is stepped over to its successor.
std::optional<std::string> new_file_name(FileSystem& fs, RecordFile& master, int master_count,
                                         float face_value, std::string_view face_value_text);

// Whether `name` is held by one of `descriptions` or by a non-empty file in the data
// directory.
bool is_taken(FileSystem& fs, const std::vector<FileDescription>& descriptions,
              std::string_view name);

// The same rule for many new files at once: each name given is taken from then on and is
// the greatest of its face value, and the greatest name of each face value is kept, so
// naming n files costs n steps, not n times the master file.
class NewFileNames {
  public:
    struct CaseBlind {
        // The data folder's names, as one listing gave them: a name that differs from one
        // of them, or from a description's, only by case is taken too (a folder on a FAT
        // medium would make them one file).
        std::vector<std::string> folder_names;
    };
    // `folder`: the data folder the names are looked up in ("" for the current one).
    NewFileNames(FileSystem& fs, std::string folder,
                 const std::vector<FileDescription>& descriptions,
                 std::optional<CaseBlind> case_blind = std::nullopt);

    // The name (8 characters, padded) for a new file of this face value, now taken; nullopt
    // when none is left. Error 5 for a face-value text too long for a first name.
    std::optional<std::string> next(float face_value, std::string_view face_value_text);
    // Whether a name (trailing blanks or not) is held already.
    bool taken(std::string_view name);
    // Marks a name as held, as a new file named by hand holds it.
    void take(std::string_view name, float face_value);

  private:
    bool folder_holds(const std::string& plain);

    FileSystem& fs_;
    std::string folder_;
    std::map<float, std::string> greatest_;  // by face value: the greatest 8-byte field
    std::set<std::string> fields_;           // every 8-byte field held
    std::optional<std::set<std::string>> folded_fields_, folded_folder_;
    std::set<std::string> folder_exact_;
};

// A name in capitals, as a folder that ignores case compares it.
std::string folded_name(std::string_view name);

}  // namespace quarvel::data
