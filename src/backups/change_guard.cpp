// What every command that changes the collection does around its change: a change cut short
// finished or taken back first, then the automatic backups before and after it.
#include "backups/change_guard.h"

#include "backups/backups_folder.h"
#include "data/collection_change.h"
#include "data/file_names.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {

void finish_cut_short_change(const Job& job) {
    data::Recovery done = data::Recovery::nothing;
    try {
        done = data::recover_change(job.fs, job.data_dir);
    } catch (const data::Error& f) {
        if (data::inspect_change_journal(job.fs, job.data_dir).kind !=
            data::JournalState::Kind::refused)
            failed(data::path_in(job.data_dir, data::change_journal_name), f);
        throw Error{Kind::damaged,
                    rules::escaped_controls(data::describe(f)) +
                        "; quarvel check tells more; move it out of the folder to use the "
                        "collection as its files are"};
    }
    if (done == data::Recovery::finished)
        job.say("finished a change that was cut short after it was made");
    else if (done == data::Recovery::rolled_back)
        job.say("took back a change that was cut short before it was made");
}

Automatic automatic_of(const AroundChange& a) {
    return {a.real_dir, a.drives, a.env, system_now};
}

void back_up_before_change(const Job& job, const AroundChange& a) {
    const AutomaticBackup done = ensure_backed_up(job, automatic_of(a), MadeBy::before_change);
    if (done.result != AutomaticBackup::Result::not_made) return;
    throw Error{Kind::io,
                "no backup before this change: " + (done.folder.empty() ? "" : done.folder + ": ") +
                    done.reason + "; nothing changed"};
}

void back_up_after_change(const Job& job, const AroundChange& a, MadeBy made_by) {
    back_up_after_change(job, automatic_of(a), made_by);
}

}  // namespace quarvel::backups
