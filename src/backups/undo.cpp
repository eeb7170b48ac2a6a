// Undo compares whole files: what is put back is byte for byte what the backup holds, and a
// state is told from another by the sums the MANIFESTs list, so that choosing among fifty
// backups reads fifty lists, not fifty archives.
#include "backups/undo.h"

#include <set>

#include "backups/backup_files.h"
#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "backups/manifest.h"
#include "backups/sha256.h"
#include "collection/master_file.h"
#include "collection/snapshot.h"
#include "data/collection_change.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

bool in_drive(const std::string& name) {
    return name.size() > 2 && name[1] == '/';
}

// The drive folders undo puts back: those that are the folder A or B of the collection.
struct Inside {
    bool a = false, b = false;
    bool holds(const std::string& name) const {
        return !in_drive(name) || (name[0] == 'A' ? a : b);
    }
};

Inside inside_of(const Drives& d) {
    return {d.a == "A", d.b == "B"};
}

std::vector<std::uint8_t> whole(const Job& job, const std::string& path) {
    data::RecordFile f(job.fs, path, 1, data::Access::read_only);
    return data::read_whole(f);
}

void take_drive(const Job& job, char label, Files& files) {
    const std::string folder = data::path_in(job.data_dir, std::string(1, label));
    if (job.fs.kind(folder) != data::FileKind::directory) return;
    for (const std::string& n : job.fs.list_folder(folder)) {
        const std::string path = data::path_in(folder, n);
        if (data::is_plain_name(n) && job.fs.kind(path) == data::FileKind::regular)
            files[std::string(1, label) + "/" + n] = whole(job, path);
    }
}

// The files of the collection as a backup would take them: the master file, the regular
// coin files it names, the regular files of the drive folders undo puts back.
Files files_now(const Job& job, const Inside& inside) {
    Files files;
    const std::string master(data::master_file_name);
    files[master] = whole(job, data::path_in(job.data_dir, master));
    for (const data::FileDescription& d : collection::read_master(job.fs, job.data_dir)) {
        if (d.names_no_file()) continue;
        const std::string name = d.file_name.trimmed();
        const std::string path = data::path_in(job.data_dir, name);
        if (data::is_plain_name(name) && !files.count(name) &&
            job.fs.kind(path) == data::FileKind::regular)
            files[name] = whole(job, path);
    }
    if (inside.a) take_drive(job, 'A', files);
    if (inside.b) take_drive(job, 'B', files);
    return files;
}

StateSums sums_of(const Files& files) {
    StateSums sums;
    for (const auto& [name, bytes] : files) {
        Sha256 h;
        h.add(bytes.data(), bytes.size());
        sums[name] = h.hex();
    }
    return sums;
}

StateSums handled(StateSums sums, const Inside& inside) {
    std::erase_if(sums, [&](const auto& s) { return !inside.holds(s.first); });
    return sums;
}

std::string choose(const Job& job, const UndoRequest& r, const StateSums& now,
                   const Inside& inside) {
    const std::vector<FolderBackup> found = backups_in(job.fs, r.folder);
    std::vector<UndoCandidate> candidates;
    for (const FolderBackup& b : found) {
        UndoCandidate c;
        try {
            BackupSums s = read_backup_sums(job.fs, b.path);
            c.made_by_undo = s.facts.kind.value_or(kind_of_name(b.name)) == "undo";
            c.sums = handled(std::move(s.sums), inside);
        } catch (const Error& e) {
            job.say(data::describe(e) + "; passed over");
        }
        candidates.push_back(std::move(c));
    }
    const std::optional<std::size_t> at = undo_target(candidates, now);
    if (!at)
        throw Error{Kind::absent, "nothing to undo: no backup in " + r.folder +
                                      " holds another state of " + job.folder() +
                                      " than the one it has now"};
    return found[*at].path;
}

collection::Snapshot snapshot_of(const Files& files) {
    Files coin_files;
    for (const auto& [name, bytes] : files)
        if (!in_drive(name) && name != data::master_file_name) coin_files[name] = bytes;
    const auto master = files.find(std::string(data::master_file_name));
    return collection::snapshot_from_bytes(
        master == files.end() ? std::vector<std::uint8_t>{} : master->second, coin_files);
}

// Says once for each drive folder left as it is.
void note_drives_elsewhere(const Job& job, const Drives& drives, const Inside& inside) {
    if (!inside.a)
        job.say("drive folder A (" + rules::escaped_controls(drives.a) +
                ") lies outside the collection folder and is left as it is");
    if (!inside.b)
        job.say("drive folder B (" + rules::escaped_controls(drives.b) +
                ") lies outside the collection folder and is left as it is");
}

// `target`'s bytes are moved into the change.
void change_to(const Job& job, Files& target, const Files& now, UndoResult& out) {
    data::CollectionChange change(job.fs, job.data_dir);
    for (auto& [name, bytes] : target) {
        const auto was = now.find(name);
        if (was != now.end() && was->second == bytes) continue;
        change.put(name, std::move(bytes));
        ++out.written;
    }
    for (const auto& [name, bytes] : now) {
        if (target.count(name)) continue;
        change.remove(name);
        ++out.removed;
    }
    change.commit();
}

}  // namespace

std::optional<std::size_t> undo_target(const std::vector<UndoCandidate>& newest_first,
                                       const StateSums& now) {
    std::set<StateSums> undone;
    for (std::size_t i = 0; i < newest_first.size(); ++i) {
        const UndoCandidate& c = newest_first[i];
        if (!c.sums) continue;
        if (c.made_by_undo) {
            undone.insert(*c.sums);
            continue;
        }
        if (*c.sums != now && !undone.count(*c.sums)) return i;
    }
    return std::nullopt;
}

UndoResult undo(const Job& job, const AroundChange& around, const UndoRequest& request,
                const std::function<void(const UndoResult&)>& show) {
    const auto lock = job.lock ? job.lock() : nullptr;
    finish_cut_short_change(job);
    try {
        const Inside inside = inside_of(around.drives);
        const Files now = files_now(job, inside);
        UndoResult out;
        out.backup =
            request.backup.empty() ? choose(job, request, sums_of(now), inside) : request.backup;
        Files target = read_backup_files(job.fs, out.backup).files;
        std::erase_if(target, [&](const auto& f) { return !inside.holds(f.first); });
        if (!target.count(std::string(data::master_file_name)))
            throw Error{Kind::damaged, out.backup + ": COINMSTR: not in the backup"};
        out.rows = collection::diff_snapshots(snapshot_of(now), snapshot_of(target));
        note_drives_elsewhere(job, around.drives, inside);
        show(out);
        if (request.dry_run || target == now) return out;
        back_up_before_change(job, around);
        change_to(job, target, now, out);
        back_up_after_change(job, around, MadeBy::undo);
        return out;
    } catch (const Error&) {
        throw;
    } catch (const data::Error& f) {
        failed(f.path.empty() ? job.folder() : f.path, f);
    }
}

}  // namespace quarvel::backups
