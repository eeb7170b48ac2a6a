// The collection check: everything in the data folder and on the archive drives that a
// collector should know about before trusting the files. It only reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"

namespace quarvel::data {

enum class FindingKind {
    master_missing,          // no COINMSTR, or an empty one: start-up would ask for it
    count_past_file,         // a record count above the whole records its coin file holds
    negative_count,          // a record count below 0
    count_over_maximum,      // a record count past 1000
    data_past_count,         // non-blank records after the counted ones (one finding a file)
    missing_file,            // a description names a file that is not there
    not_regular_file,        // ... a folder, a device or another non-regular file
    symlink,                 // ... a symbolic link (never followed)
    bad_file_name,           // a name that is not a plain coin-file name
    named_twice,             // a second description names the same coin file
    orphan_file,             // a regular file in the data folder no description names
    bad_grade,               // a grade holding control bytes, which no screen stores
    not_finite,              // a value, cost or face value that is infinite or not a number
    face_value_not_above_0,  // a named file the master file sort would drop
    missing_archive_copy,    // an archive index entry whose copy is not on its drive
    unreadable,              // a file the check could not read (detail: the error number)
    too_long,                // a file longer than 2147483647 bytes, which the program refuses
    same_file,               // two names of the collection that are one file (hard links)
    drive_name_taken,        // a coin file named as a drive folder in the collection folder
    change_journal,          // a journal of a change that the next writer would refuse
    // Notes: what the screens can store and the program handles, but a collector may want
    // to know.
    unusual_grade,  // a grade the screens stored that is not two blanks or "01" to "70"
    case_twin,      // names that differ only by case: one file on a folder that ignores case
};

// Whether a kind is a note rather than a finding of damage.
bool is_note(FindingKind kind);

struct Finding {
    FindingKind kind;
    // The file the finding concerns, as a path the file system opens: "COINMSTR", a coin
    // file's name, or a drive folder's path and name ("A/COINMSTR.NDX", "A/0000025A1.NDX").
    // A coin file's findings name the coin file; a name that is not plain is found in the
    // master file or the index, which is then `file`.
    std::string file;
    // The description (in the master file or the drive's index) the finding comes from,
    // from 1; 0 for an orphan file or a finding about the master file as a whole.
    int description = 0;
    // The coin record in the coin file, from 1; 0 when the finding is about a whole file.
    int record = 0;
    // One line for a person, in the program's capitals: what was found, with the numbers.
    std::string detail;
};

// A short lowercase name of a kind ("count_past_file"), for scripts and for tests.
std::string_view kind_name(FindingKind kind);

// Checks the master file and every coin file of the data folder `dir` ("" for the current
// directory), and the archive index and copies in each of `drive_folders` (a relative one is
// taken inside `dir`, as the program's defaults A and B are; a missing drive folder is not
// a finding: no diskette is inserted). Opens nothing for writing and creates nothing.
//
// The master file's descriptions are those its length counts (as start-up counts them);
// a description whose file-name field is all blanks or zero bytes names no file and is
// checked only for a face value that is not finite. Findings come in a fixed order: a change
// journal that cannot be followed, the master file, then each description in order with its
// coin file, then orphan files in name order, then the names that are one file or differ
// only by case, then each drive. A journal the next writer finishes or takes back is no
// finding: it is a change under way or one that the next command completes. An empty result
// means a clean collection.
//
// Failures of the file system (other than a file that is missing or is a link, which are
// findings) are findings of kind `unreadable`; the check itself throws only for a
// data folder it cannot list.
std::vector<Finding> check_collection(FileSystem& fs, const std::string& dir,
                                      const std::vector<std::string>& drive_folders);

}  // namespace quarvel::data
