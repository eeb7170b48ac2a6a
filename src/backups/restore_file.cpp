// The file is looked for in the MANIFESTs first, newest backup first, so that finding it in
// a folder of fifty backups reads fifty lists and one archive. Names are compared as the
// program's own lookups compare them, byte for byte.
#include "backups/restore_file.h"

#include <bit>
#include <cstdint>

#include "backups/backup_files.h"
#include "backups/backups_folder.h"
#include "backups/manifest.h"
#include "collection/add_records.h"
#include "collection/master_file.h"
#include "collection/snapshot.h"
#include "data/collection_change.h"
#include "data/file_names.h"
#include "data/record_file.h"

namespace quarvel::backups {
namespace {

// The master file sort takes at most this many coin files.
constexpr std::size_t most_coin_files = 1000;

struct FromBackup {
    std::string path;
    data::FileDescription description;
    std::vector<std::uint8_t> bytes;  // the whole coin file
};

std::optional<FromBackup> file_in(data::FileSystem& fs, const std::string& path,
                                  const std::string& name) {
    BackupFiles b = read_backup_files(fs, path);
    const auto master = b.files.find(std::string(data::master_file_name));
    const auto file = b.files.find(name);
    if (master == b.files.end() || file == b.files.end()) return std::nullopt;
    const collection::Snapshot s = collection::snapshot_from_bytes(
        master->second,
        [](const std::string&, std::size_t) { return std::vector<std::uint8_t>{}; });
    for (const collection::SnapshotFile& f : s.files) {
        if (f.name == name) return FromBackup{path, f.described, std::move(file->second)};
    }
    return std::nullopt;
}

FromBackup find_in_backups(const Job& job, const RestoreFileRequest& r) {
    if (!r.backup.empty()) {
        if (auto found = file_in(job.fs, r.backup, r.name)) return std::move(*found);
        throw Error{Kind::absent, r.backup + " does not hold " + shown_name(r.name)};
    }
    for (const FolderBackup& b : backups_in(job.fs, r.folder)) {
        try {
            if (read_backup_sums(job.fs, b.path).sums.count(r.name) == 0) continue;
        } catch (const Error& e) {
            job.say(data::describe(e) + "; passed over");
            continue;
        }
        if (auto found = file_in(job.fs, b.path, r.name)) return std::move(*found);
    }
    throw Error{Kind::absent, "no backup of " + job.folder() + " holds " + shown_name(r.name)};
}

bool same_series(const data::FileDescription& a, const data::FileDescription& b) {
    return a.denomination == b.denomination && a.variety == b.variety &&
           std::bit_cast<std::uint32_t>(a.face_value) == std::bit_cast<std::uint32_t>(b.face_value);
}

// The records a description counts, as bytes: zero bytes past the end of the file, as the
// program reads them.
std::vector<std::uint8_t> counted(std::vector<std::uint8_t> bytes, std::int16_t count) {
    bytes.resize(static_cast<std::size_t>(std::max<int>(count, 0)) * data::coin_record_size);
    return bytes;
}

struct Now {
    std::vector<std::uint8_t> master;
    std::vector<data::FileDescription> descriptions;
    std::optional<std::size_t> place;  // of the description naming the file, from 0
};

Now collection_now(const Job& job, const std::string& name) {
    Now n;
    n.descriptions = collection::read_master(job.fs, job.data_dir);
    data::RecordFile master(job.fs, data::path_in(job.data_dir, data::master_file_name), 1,
                            data::Access::read_only);
    n.master = data::read_whole(master);
    for (std::size_t i = 0; i < n.descriptions.size() && !n.place; ++i) {
        if (!n.descriptions[i].names_no_file() && n.descriptions[i].file_name.trimmed() == name)
            n.place = i;
    }
    return n;
}

std::vector<std::uint8_t> file_now(const Job& job, const std::string& name) {
    const std::string path = data::path_in(job.data_dir, name);
    if (job.fs.kind(path) == data::FileKind::missing) return {};
    data::RecordFile f(job.fs, path, 1, data::Access::read_only);
    return data::read_whole(f);
}

// The name the file comes back under when its own names another series (or a file the
// master file does not name): --as, or the next of the file-name rule after it.
std::string other_name(const Job& job, const RestoreFileRequest& r, const Now& now,
                       float face_value) {
    data::NewFileNames names(job.fs, job.data_dir, now.descriptions,
                             data::NewFileNames::CaseBlind{job.fs.list_folder(job.folder())});
    if (!r.as.empty()) {
        if (!data::is_plain_name(r.as) || r.as.size() > 8 || r.as.front() == ' ' ||
            r.as.back() == ' ' || data::is_reserved_name(r.as))
            throw Error{Kind::taken, "--as " + shown_name(r.as) +
                                         ": not a plain coin-file name of at most 8 characters"};
        if (names.taken(r.as) ||
            job.fs.kind(data::path_in(job.data_dir, r.as)) != data::FileKind::missing)
            throw Error{Kind::taken, "--as " + shown_name(r.as) + ": that name is in use"};
        return r.as;
    }
    names.take(r.name, face_value);
    std::optional<std::string> next;
    try {
        next = names.next(face_value, "");
    } catch (const data::Error&) {
    }
    if (!next)
        throw Error{Kind::taken, "no name of the file-name rule is left after " +
                                     shown_name(r.name) + "; give one with --as NEWNAME"};
    return data::FixedText<8>(*next).trimmed();
}

std::size_t files_named(const std::vector<data::FileDescription>& descriptions) {
    std::size_t n = 0;
    for (const data::FileDescription& d : descriptions) n += d.names_no_file() ? 0 : 1;
    return n;
}

// What the change is: the outcome, the name and the description's place.
RestoredFile plan(const Job& job, const RestoreFileRequest& r, const FromBackup& b,
                  const Now& now) {
    RestoredFile out;
    out.backup = b.path;
    out.name = r.name;
    out.records = std::max<int>(b.description.record_count, 0);
    if (now.place) {
        const data::FileDescription& d = now.descriptions[*now.place];
        const bool same_records = d.record_count == b.description.record_count &&
                                  counted(file_now(job, r.name), d.record_count) ==
                                      counted(b.bytes, b.description.record_count);
        if (same_series(d, b.description) || same_records) {
            out.place = *now.place + 1;
            if (same_records) return out;
            if (!r.replace)
                throw Error{Kind::taken, shown_name(r.name) + " holds other records of " +
                                             "the same series; --replace puts the backup's " +
                                             "back in its place"};
            out.outcome = RestoredFile::Outcome::replaced;
            return out;
        }
    }
    const bool free =
        !now.place && job.fs.kind(data::path_in(job.data_dir, r.name)) == data::FileKind::missing;
    if (!free || !r.as.empty()) {
        out.name = other_name(job, r, now, b.description.face_value);
        out.renamed = out.name != r.name;
    }
    if (files_named(now.descriptions) + 1 > most_coin_files)
        throw Error{Kind::taken, "the master file names " + std::to_string(most_coin_files) +
                                     " coin files already, all the master file sort takes"};
    out.outcome = RestoredFile::Outcome::restored;
    out.place = collection::DescriptionPlaces(now.descriptions).next() + 1;
    return out;
}

void make_change(const Job& job, const FromBackup& b, const Now& now, const RestoredFile& out) {
    data::FileDescription d = b.description;
    d.file_name.assign(out.name);
    std::vector<std::uint8_t> master = now.master;
    collection::put_description(master, out.place - 1, d);
    data::CollectionChange change(job.fs, job.data_dir);
    change.put(out.name, b.bytes);
    change.put(data::master_file_name, std::move(master));
    change.commit();
}

}  // namespace

RestoredFile restore_file(const Job& job, const AroundChange& around,
                          const RestoreFileRequest& request) {
    const auto lock = job.lock ? job.lock() : nullptr;
    finish_cut_short_change(job);
    try {
        const FromBackup b = find_in_backups(job, request);
        const Now now = collection_now(job, request.name);
        RestoredFile out = plan(job, request, b, now);
        if (out.outcome == RestoredFile::Outcome::unchanged) return out;
        back_up_before_change(job, around);
        make_change(job, b, now, out);
        back_up_after_change(job, around, MadeBy::restore_file);
        return out;
    } catch (const Error&) {
        throw;
    } catch (const data::Error& f) {
        failed(f.path.empty() ? job.folder() : f.path, f);
    }
}

}  // namespace quarvel::backups
