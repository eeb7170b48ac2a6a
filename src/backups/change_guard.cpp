// Today's automatic backup is the one Quit makes; what made each one is recorded once the
// MANIFEST carries it.
#include "backups/change_guard.h"

#include "backups/backups_folder.h"
#include "backups/quit_backup.h"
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

namespace {

QuitBackup around(const Job& job, const AroundChange& a) {
    return make_quit_backup(job, a.real_dir, a.drives, a.env, a.now);
}

}  // namespace

void back_up_before_change(const Job& job, const AroundChange& a) {
    // Once backups record what made them and the collection as the newest holds it, this
    // becomes ensure_backed_up(job, automatic, MadeBy::before_change): a backup only when the
    // newest one does not hold the collection as it is.
    const QuitBackup made = around(job, a);
    if (made.result != QuitBackup::Result::not_made) return;
    std::string folder;
    try {
        folder = backups_folder(a.env, a.real_dir);
    } catch (const Error&) {
        folder = "the backups folder";
    }
    throw Error{Kind::io, "no backup before this change: " + folder + ": " + made.reason +
                              "; nothing changed"};
}

void back_up_after_change(const Job& job, const AroundChange& a) {
    // To become back_up_after_change(job, automatic, MadeBy::restore_file / MadeBy::undo).
    around(job, a);
}

}  // namespace quarvel::backups
