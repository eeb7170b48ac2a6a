// Undo: the whole collection (master file, coin files and the drive folders that lie inside
// the collection folder) made what a backup holds, as one change.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backups/change_guard.h"
#include "backups/job.h"
#include "collection/collection_diff.h"

namespace quarvel::backups {

// A state by the SHA-256 of each of its files, by the collection's name ("COINMSTR",
// "000001A1", "A/COINMSTR.NDX").
using StateSums = std::map<std::string, std::string>;

// A backup as the choice of what to undo to sees it, newest first.
struct UndoCandidate {
    bool made_by_undo = false;
    std::optional<StateSums> sums;  // none: its lists cannot be read
};
// The backup an undo without BACKUP goes back to: the newest one not made by undo that holds
// another state than `now`, passing over each state an undo made a backup of after it. An
// undo backs up the state it leaves, so a second undo passes over the state the first undid
// and goes one change further back. None when no backup qualifies.
std::optional<std::size_t> undo_target(const std::vector<UndoCandidate>& newest_first,
                                       const StateSums& now);

struct UndoRequest {
    std::string backup;  // its path; empty: undo_target() of the backups in `folder`
    std::string folder;  // the collection's backups folder
    bool dry_run = false;
};

struct UndoResult {
    std::string backup;
    std::vector<collection::DiffRow> rows;
    std::size_t written = 0, removed = 0;  // files; both 0: nothing was to change
};

// With job.lock held for the whole of it: a change cut short is finished or taken back first;
// the backup read whole and checked as restore checks it; `show` given the diff rows from the
// collection now to the backup; then (not for a dry run, nor when nothing is to change) the
// collection backed up (`around`), every file that differs put back and every file the
// backup does not hold removed as one data::CollectionChange, and the collection backed up
// again. A drive folder that is not the folder A or B inside the collection is left as it
// is, and job.note says so. Throws Error: absent when no backup is left to undo to, damaged
// for a backup that does not check, io for a file that cannot be read or written; what
// job.lock throws passes as it is.
UndoResult undo(const Job& job, const AroundChange& around, const UndoRequest& request,
                const std::function<void(const UndoResult&)>& show);

}  // namespace quarvel::backups
