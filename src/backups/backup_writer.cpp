// Backup reads every file through the data layer while it holds the lock, so the snapshot is
// consistent, writes the lists first and reads the whole archive back before it takes its
// name.
#include "backups/backup_writer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "backups/archive_stream.h"
#include "backups/backup_reader.h"
#include "backups/manifest.h"
#include "backups/sha256.h"
#include "collection/snapshot.h"
#include "data/replace_file.h"

namespace quarvel::backups {
namespace {

struct Source {
    std::string path;  // where it is read
    Listed listed;
};

// Reads `path` once through to give its length and sum; `name` is its name in messages.
Source measured(data::FileSystem& fs, const std::string& path, const std::string& name) {
    Source s{path, {}};
    s.listed.name = name;
    s.listed.member = member_of(name);
    const int h = fs.open_read(path);
    try {
        s.listed.length = fs.length(h);
        s.listed.modified_ns = fs.modified_ns(h);
        if (s.listed.length > longest_file) {
            throw Error{Kind::io,
                        shown_name(name) + " is longer than 2147483647 bytes; see quarvel check"};
        }
        std::vector<char> buffer(archive_buffer_size);
        Sha256 sum;
        for (std::uint64_t at = 0; at < s.listed.length;) {
            const std::size_t got = fs.read_at(h, at, buffer.data(), buffer.size());
            if (got == 0) break;
            sum.add(buffer.data(), got);
            at += got;
        }
        s.listed.sum = sum.hex();
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
    return s;
}

// Every file of the collection, measured, while the caller holds the lock.
std::vector<Source> collect(const Job& job, const Drives& drives) {
    std::vector<Source> sources;
    for (const SourceFile& f : collection_sources(job, drives))
        sources.push_back(measured(job.fs, f.path, f.name));
    return sources;
}

// One source's bytes into the archive, checked against what was measured.
void copy_source(data::FileSystem& fs, ArchiveWriter& w, const Source& s,
                 std::vector<char>& buffer) {
    const int h = fs.open_read(s.path);
    try {
        Sha256 sum;
        std::uint64_t at = 0;
        while (at < s.listed.length) {
            const std::size_t got = fs.read_at(h, at, buffer.data(),
                                               static_cast<std::size_t>(std::min<std::uint64_t>(
                                                   buffer.size(), s.listed.length - at)));
            if (got == 0) break;
            sum.add(buffer.data(), got);
            w.write(buffer.data(), got);
            at += got;
        }
        if (at != s.listed.length || fs.length(h) != s.listed.length || sum.hex() != s.listed.sum) {
            throw Error{Kind::io, shown_name(s.listed.name) + " changed while it was backed up"};
        }
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
}

void write_entries(data::FileSystem& fs, int handle, const std::string& shown,
                   const std::vector<Source>& sources, const BackupFacts& facts) {
    const std::time_t now = static_cast<std::time_t>(seconds_of(facts.made));
    std::vector<Listed> files;
    files.reserve(sources.size());
    for (const Source& s : sources) files.push_back(s.listed);
    ArchiveWriter w(fs, handle, shown);
    for (const auto& [name, text] : {std::pair{manifest_name, manifest_text(files, facts)},
                                     std::pair{sums_name, sums_text(files)}}) {
        w.start(std::string(name), text.size(), now);
        w.write(text.data(), text.size());
    }
    std::vector<char> buffer(archive_buffer_size);
    for (const Source& s : sources) {
        w.start(s.listed.member, s.listed.length, now);
        copy_source(fs, w, s, buffer);
    }
    w.close();
}

// The archive under its scratch name beside `path`, made fresh (never an existing file,
// never through a link). Not a destructor's work to remove it: a failure while it is removed
// must reach the caller.
[[noreturn]] void taken(const std::string& path) {
    throw Error{Kind::taken, path + " exists; a backup never replaces another file"};
}

class Scratch {
  public:
    Scratch(data::FileSystem& fs, const std::string& path) : fs_(fs), path_(path) {
        for (int attempt = 0;; ++attempt) {
            name_ = data::fresh_scratch_name(path);
            try {
                handle_ = fs.create_new(name_);
                return;
            } catch (const data::Error& f) {
                if (f.number == data::error::file_exists && attempt < 20) continue;
                failed(path, f);
            }
        }
    }
    ~Scratch() {
        if (handle_ >= 0) fs_.close(handle_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    void close() {
        fs_.close(handle_);
        handle_ = -1;
    }
    // Closed and removed unless it took its name.
    void discard() {
        if (handle_ >= 0) close();
        if (placed_) return;
        try {
            fs_.remove(name_);
        } catch (const data::Error&) {
            // Left behind under its scratch name; the first failure is reported.
        }
    }
    // Flushed and given its name, which must still be free: two backups to one name at once
    // never replace each other.
    void place() {
        try {
            data::put_scratch_at_new_name(fs_, name_, path_);
        } catch (const data::Error& f) {
            if (f.number == data::error::file_exists && f.path == path_) taken(path_);
            failed(path_, f);
        }
        placed_ = true;
    }

  private:
    data::FileSystem& fs_;
    std::string path_, name_;
    int handle_ = -1;
    bool placed_ = false;
};

// Read back whole before it takes its name: a backup that does not restore is worse than
// none, as it is trusted.
void read_back(data::FileSystem& fs, const Scratch& scratch, const std::string& path,
               const std::vector<Source>& sources) {
    Sink nothing;
    std::vector<Listed> back;
    try {
        back = read_backup(fs, scratch.name(), path, nothing);
    } catch (const Refusal& r) {
        throw Error{Kind::io, "cannot write " + path + ": reading it back found " + r.message};
    } catch (const Error& e) {
        throw Error{Kind::io, "reading " + path + " back: " + data::describe(e)};
    } catch (const data::Error& f) {
        failed(path, f);
    }
    bool same = back.size() == sources.size();
    for (std::size_t i = 0; same && i < back.size(); ++i)
        same = back[i].sum == sources[i].listed.sum && back[i].name == sources[i].listed.name;
    if (!same) throw Error{Kind::io, "reading " + path + " back gave other files"};
}

// Up to `most` bytes of a file being backed up.
std::vector<std::uint8_t> head_of(data::FileSystem& fs, const Source& s, std::size_t most) {
    const int h = fs.open_read(s.path);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = data::read_up_to(
            fs, h, static_cast<std::size_t>(std::min<std::uint64_t>(most, s.listed.length)));
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
    return bytes;
}

// The value report's totals of the collection as the backup holds it (a coin file it leaves
// out counts as missing), for the listing to show without reading the archive.
collection::SnapshotTotals totals_of_sources(const Job& job, const std::vector<Source>& sources) {
    std::map<std::string, const Source*> coin_files;
    for (const Source& s : sources) coin_files[s.listed.name] = &s;
    // A master file past the most descriptions a count reaches holds none the snapshot
    // takes; one byte past them is enough for it to say so.
    constexpr std::size_t master_most = 32768 * data::description_size;
    const std::vector<std::uint8_t> master = head_of(job.fs, sources.front(), master_most);
    return collection::totals_of(collection::snapshot_from_bytes(
        master,
        [&](const std::string& name, std::size_t most) -> std::optional<std::vector<std::uint8_t>> {
            // Drive folders' files are never a coin file: their names hold a "/".
            const auto at = coin_files.find(name);
            if (at == coin_files.end() || name == data::master_file_name) return std::nullopt;
            return head_of(job.fs, *at->second, most);
        }));
}

}  // namespace

std::string default_backup_name(std::time_t now) {
    const std::tm* local = std::localtime(&now);
    char buf[64];
    std::strftime(buf, sizeof buf, "quarvel-backup-%Y%m%d-%H%M%S.tar.gz", local);
    return buf;
}

std::size_t write_backup(const Job& job, const Drives& drives, const std::string& path,
                         std::time_t now) {
    return write_backup(job, drives, path, BackupFacts{MadeBy::manual, now * nanos_per_second});
}

std::size_t write_backup(const Job& job, const Drives& drives, const std::string& path,
                         BackupFacts facts) {
    return without_abort("write the backup", [&] {
        if (job.refuse_output) job.refuse_output(path);
        // An earlier backup may be the only good copy left: never written over.
        if (job.fs.kind(path) != data::FileKind::missing) taken(path);
        std::unique_ptr<data::DirectoryLock> lock;
        if (job.lock) lock = job.lock();
        const std::vector<Source> sources = collect(job, drives);
        facts.totals = totals_of_sources(job, sources);
        Scratch scratch(job.fs, path);
        try {
            try {
                write_entries(job.fs, scratch.handle(), path, sources, facts);
                job.fs.flush(scratch.handle());
            } catch (const Error&) {
                throw;
            } catch (const data::Error& f) {
                failed(path, f);
            }
            scratch.close();
            read_back(job.fs, scratch, path, sources);
            scratch.place();
        } catch (...) {
            scratch.discard();
            throw;
        }
        return sources.size();
    });
}

}  // namespace quarvel::backups
