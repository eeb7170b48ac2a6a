// What every command that changes the collection does around its change, with the collection
// lock held: first finish or take back a change that a crash cut short, then keep the
// collection as it is in a backup, and after the change the collection as it became.
#pragma once

#include <ctime>
#include <string>

#include "backups/automatic_backup.h"
#include "backups/backup_writer.h"
#include "backups/job.h"
#include "data/places.h"

namespace quarvel::backups {

// Runs data::recover_change on job.data_dir and says through job.note what it did ("finished
// a change that was cut short after it was made", or "took back ..."); nothing when there
// was none.
// Throws Error: damaged for a journal that cannot be followed (the message names it, says
// that nothing was changed and how to go on), io for a call that fails.
void finish_cut_short_change(const Job& job);

// Where and how the backups around a change are made.
struct AroundChange {
    std::string real_dir;  // the collection folder's real path, which names its backups folder
    Drives drives;
    data::Environment env;
};
// The automatic backups of `a`, on the system clock.
Automatic automatic_of(const AroundChange& a);

// The collection as it is, in the collection's backups folder, before a command changes it,
// when the newest backup does not hold it already (ensure_backed_up, told through job.note).
// Throws Error (io) naming the backups folder and why, so that a change without it is never
// begun.
void back_up_before_change(const Job& job, const AroundChange& a);
// The collection as the change left it, recorded as made by `made_by`; a backup that cannot
// be made is told, never thrown: the change is made already.
void back_up_after_change(const Job& job, const AroundChange& a, MadeBy made_by);

}  // namespace quarvel::backups
