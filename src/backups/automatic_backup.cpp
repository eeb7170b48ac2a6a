// An automatic backup never stops the program: whatever goes wrong is told and logged, and
// the caller decides what it means (a command that would change the collection without a
// backup of it changes nothing; the terminal program starts anyway).
#include "backups/automatic_backup.h"

#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <string_view>

#include "backups/backup_writer.h"
#include "backups/backups_folder.h"
#include "backups/rotation.h"
#include "backups/sha256.h"
#include "data/failure.h"
#include "data/settings.h"
#include "rules/counted.h"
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

// Removes the older backups among `backups` beyond what is kept, never `just_made`.
void prune(const Job& job, const std::string& folder, const std::vector<DatedBackup>& backups,
           const KeepSetting& keep, UtcNanos now, const std::string& just_made,
           AutomaticBackup& done) {
    const std::vector<std::string> old = backups_to_remove(backups, keep.keep, now, just_made);
    for (const std::string& name : old) {
        const std::string old_path = data::path_in(folder, name);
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

// The backup itself, in the folder already named in `done`; throws what stops it.
void make(const Job& job, const Automatic& a, const KeepSetting& keep, AutomaticBackup& done) {
    make_backups_folder(done.folder, a.real_dir);
    remove_stale_partials(job.fs, done.folder);
    std::vector<DatedBackup> backups = backups_by_time(job.fs, done.folder);
    // Never recorded as older than a backup made before it: after a clock set back, the
    // newest backup is still the one made last, for restore --latest and for the next
    // start's comparison.
    UtcNanos now = a.clock();
    if (!backups.empty() && backups.front().made >= now) now = backups.front().made + 1;
    const std::string file = free_backup_name(
        BackupKind::quit, static_cast<std::time_t>(seconds_of(now)), names_in(job.fs, done.folder));
    const std::string path = data::path_in(done.folder, file);
    // The caller holds the collection lock. Which drive folders it took is for
    // `quarvel backup`; an automatic backup says only how it went.
    const Job quiet{job.data_dir, job.fs};
    done.files = write_backup(quiet, a.drives, path, BackupFacts{done.made_by, now});
    done.path = path;
    done.result = AutomaticBackup::Result::made;
    if (!keep.valid) {
        done.notes.push_back("quarvel: QUARVEL_BACKUPS=" + data::read_settings(a.env).backups_text +
                             " is not a number of backups; no older backup was removed");
        return;
    }
    backups.push_back({*parse_backup_name(file), file, path, done.made_by, now, true});
    prune(job, done.folder, backups, keep, now, file, done);
}

void not_made(AutomaticBackup& done, const data::Error& e) {
    done.result = AutomaticBackup::Result::not_made;
    done.reason = data::describe(e);
    // The path leads the message already.
    const std::string lead = done.folder + ": ";
    if (!done.folder.empty() && done.reason.starts_with(lead)) done.reason.erase(0, lead.size());
}

// Says the result and its notes; the folder's name may hold anything a terminal acts on.
void tell(const Job& job, const AutomaticBackup& done, const std::string& real_dir) {
    job.say(rules::escaped_controls(done.message(real_dir)));
    for (const std::string& note : done.notes) job.say(rules::escaped_controls(note));
}

// The whole file's SHA-256, read through `fs`.
std::string sum_of(data::FileSystem& fs, int handle, std::uint64_t length) {
    std::vector<char> buffer(1 << 16);
    Sha256 sum;
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t got = fs.read_at(handle, at, buffer.data(), buffer.size());
        if (got == 0) break;
        sum.add(buffer.data(), got);
        at += got;
    }
    return sum.hex();
}

// Whether the file at `path` is the one `listed` records.
bool same_file(data::FileSystem& fs, const std::string& path, const Listed& listed) {
    const int h = fs.open_read(path);
    try {
        const std::uint64_t length = fs.length(h);
        bool same = length == listed.length;
        if (same && listed.modified_ns != fs.modified_ns(h))
            same = sum_of(fs, h, length) == listed.sum;
        fs.close(h);
        return same;
    } catch (...) {
        fs.close(h);
        throw;
    }
}

}  // namespace

KeepSetting keep_setting(const data::Environment& env) {
    const data::Settings settings = data::read_settings(env);
    return {settings.backups_kept, settings.backups_valid};
}

UtcNanos system_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string AutomaticBackup::message(const std::string& shown_dir) const {
    switch (result) {
        case Result::made:
            return "quarvel: backup of " + shown_dir + " in " + path + " (" +
                   rules::counted_files(files) + ")";
        case Result::not_made: {
            const std::string where = folder.empty() ? "" : folder + ": ";
            if (made_by == MadeBy::before_session)
                return "quarvel: no backup before this session: " + where + reason;
            if (made_by == MadeBy::before_change)
                return "quarvel: no backup before this change: " + where + reason;
            return "quarvel: no backup made: " + reason;
        }
        case Result::off:
        case Result::not_needed:
            break;
    }
    return {};
}

AutomaticBackup back_up_after_change(const Job& job, const Automatic& a, MadeBy made_by) {
    AutomaticBackup done;
    done.made_by = made_by;
    const KeepSetting keep = keep_setting(a.env);
    if (keep.valid && keep.keep == 0) return done;
    job.say("quarvel: backing up " + rules::escaped_controls(a.real_dir) + " ...");
    try {
        done.folder = backups_folder(a.env, a.real_dir);
        make(job, a, keep, done);
    } catch (const data::Error& e) {
        not_made(done, e);
    }
    tell(job, done, a.real_dir);
    return done;
}

bool holds_collection(const Job& job, const Drives& drives, const ManifestSummary& newest) {
    const Job quiet{job.data_dir, job.fs};
    try {
        const std::vector<SourceFile> now = collection_sources(quiet, drives);
        if (now.size() != newest.files.size()) return false;
        std::map<std::string, const Listed*> recorded;
        for (const Listed& f : newest.files) recorded[f.name] = &f;
        for (const SourceFile& f : now) {
            const auto at = recorded.find(f.name);
            if (at == recorded.end() || !same_file(job.fs, f.path, *at->second)) return false;
        }
        return true;
    } catch (const data::Error&) {
        // What cannot be looked at cannot be taken as backed up; the backup then says why.
        return false;
    }
}

AutomaticBackup ensure_backed_up(const Job& job, const Automatic& a, MadeBy made_by) {
    AutomaticBackup done;
    done.made_by = made_by;
    const KeepSetting keep = keep_setting(a.env);
    if (keep.valid && keep.keep == 0) return done;
    done.result = AutomaticBackup::Result::not_needed;
    // No collection yet, or a master file the program refuses to open: nothing to keep.
    if (job.fs.kind(data::path_in(job.data_dir, data::master_file_name)) != data::FileKind::regular)
        return done;
    try {
        done.folder = backups_folder(a.env, a.real_dir);
        if (open_backups_folder(done.folder)) {
            const std::vector<DatedBackup> found = backups_by_time(job.fs, done.folder);
            if (!found.empty()) {
                std::optional<ManifestSummary> newest;
                try {
                    newest = read_manifest_summary(job.fs, found.front().path);
                } catch (const data::Error&) {
                    // Damaged past its head: it holds nothing to compare with.
                }
                if (newest && holds_collection(job, a.drives, *newest)) return done;
            }
        }
        job.say("quarvel: backing up " + rules::escaped_controls(a.real_dir) +
                (made_by == MadeBy::before_session ? " as it was before this session ..."
                                                   : " as it was before this change ..."));
        make(job, a, keep, done);
        tell(job, done, a.real_dir);
    } catch (const data::Error& e) {
        not_made(done, e);
    }
    return done;
}

}  // namespace quarvel::backups
