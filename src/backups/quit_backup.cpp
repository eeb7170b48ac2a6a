// A Quit backup never stops the program from ending: whatever goes wrong is told and
// logged, and the collection stays as the session left it.
#include "backups/quit_backup.h"

#include <optional>
#include <string_view>

#include "backups/backups_folder.h"
#include "data/failure.h"
#include "data/settings.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

// An archive still being written when its program was ended (Ctrl+C during a backup):
// with the collection lock held, none of this collection's can be in progress.
// Its name is the backup's, a dot and 12 hex digits drawn at random, then ".partial".
std::optional<std::string_view> partial_of(std::string_view name) {
    constexpr std::string_view partial = ".partial";
    constexpr std::size_t tag = 13;  // ".XXXXXXXXXXXX"
    if (!name.ends_with(partial)) return std::nullopt;
    name.remove_suffix(partial.size());
    if (name.size() > tag && name[name.size() - tag] == '.' &&
        name.substr(name.size() - tag + 1).find_first_not_of("0123456789abcdef") ==
            std::string_view::npos)
        name.remove_suffix(tag);
    return name;
}

void remove_stale_partials(data::FileSystem& fs, const std::string& folder) {
    for (const std::string& n : names_in(fs, folder)) {
        const auto backup = partial_of(n);
        if (!backup || !parse_backup_name(*backup)) continue;
        try {
            fs.remove(data::path_in(folder, n));
        } catch (const data::Error&) {
            // It takes no backup's name (free_backup_name steps over it) and harms nothing.
        }
    }
}

}  // namespace

KeepSetting keep_setting(const data::Environment& env) {
    const data::Settings settings = data::read_settings(env);
    return {settings.backups_kept, settings.backups_valid};
}

std::string QuitBackup::message(const std::string& shown_dir) const {
    switch (result) {
        case Result::made:
            return "quarvel: backup of " + shown_dir + " in " + path + " (" +
                   std::to_string(files) + " files)";
        case Result::not_made:
            return "quarvel: no backup made: " + reason;
        case Result::off:
            break;
    }
    return {};
}

QuitBackup make_quit_backup(const Job& job, const std::string& real_dir, const Drives& drives,
                            const data::Environment& env, std::time_t now) {
    QuitBackup done;
    const KeepSetting keep = keep_setting(env);
    if (keep.valid && keep.keep == 0) return done;
    job.say("quarvel: backing up " + rules::escaped_controls(real_dir) + " ...");
    try {
        const std::string folder = backups_folder(env, real_dir);
        make_backups_folder(folder, real_dir);
        remove_stale_partials(job.fs, folder);
        const std::string path = data::path_in(
            folder, free_backup_name(BackupKind::quit, now, names_in(job.fs, folder)));
        // The terminal program holds the collection lock. Which drive folders it took is for
        // `quarvel backup`; Quit says only how it went.
        const Job quiet{job.data_dir, job.fs};
        done.files = write_backup(quiet, drives, path, now);
        done.path = path;
        done.result = QuitBackup::Result::made;
        if (!keep.valid) {
            done.notes.push_back(
                "quarvel: QUARVEL_BACKUPS=" + data::read_settings(env).backups_text +
                " is not a number of backups; no older backup was removed");
        } else {
            for (const std::string& old : backups_beyond(names_in(job.fs, folder), keep.keep)) {
                const std::string old_path = data::path_in(folder, old);
                try {
                    job.fs.remove(old_path);
                    done.removed.push_back(old_path);
                } catch (const data::Error& f) {
                    done.notes.push_back("quarvel: the old backup " + old_path +
                                         " stays: " + data::describe(f));
                }
            }
            if (!done.removed.empty()) job.fs.flush_folder(folder);
        }
    } catch (const data::Error& e) {
        done.result = QuitBackup::Result::not_made;
        done.reason = data::describe(e);
    }
    // The folder's name may hold anything a terminal acts on; the log escapes it its own way.
    job.say(rules::escaped_controls(done.message(real_dir)));
    for (const std::string& note : done.notes) job.say(rules::escaped_controls(note));
    return done;
}

}  // namespace quarvel::backups
