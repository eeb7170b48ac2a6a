// The MANIFEST is read first and every later entry is held to it before its data is
// taken, so a hostile archive is refused before it can fill a disk or memory.
#include "backups/backup_reader.h"

#include <map>
#include <optional>

#include "backups/archive_stream.h"
#include "backups/job.h"
#include "backups/sha256.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

// The two lists are read whole. A line is some 80 bytes, so this holds two hundred thousand
// files, far more than a master file can describe, and keeps restore's memory small.
constexpr std::uint64_t longest_list = 16u << 20;

std::string read_list(ArchiveReader& reader, const ArchiveReader::Header& h,
                      const std::string& archive) {
    if (!h.regular || h.size < 0 || static_cast<std::uint64_t>(h.size) > longest_list)
        refuse(archive, std::string(h.member) + " is not a list quarvel backup writes");
    std::string text(static_cast<std::size_t>(h.size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t got = reader.read(text.data() + done, text.size() - done);
        if (got == 0) break;
        done += got;
    }
    char extra = 0;
    if (done != text.size() || reader.read(&extra, 1) != 0)
        refuse(archive, h.member + " does not have the length its header gives");
    return text;
}

// The files of a MANIFEST as the entries after it meet them.
class Entries {
  public:
    Entries(const std::vector<Listed>& files, const std::string& archive)
        : files_(files), archive_(archive), seen_(files.size(), false) {
        for (std::size_t i = 0; i < files.size(); ++i) index_[files[i].member] = i;
    }

    // The listed file an entry's header stands for; refuses one the MANIFEST does not list,
    // one met twice and one of another length.
    const Listed& entry(const ArchiveReader::Header& h) {
        const std::optional<std::string> name = collection_name_of(h.member);
        if (!h.regular || !name || !safe_entry_name(*name))
            refuse(archive_, "refused entry \"" + rules::escaped_text(h.member) +
                                 "\": only plain files of a collection are restored");
        const auto at = index_.find(h.member);
        if (at == index_.end())
            refuse(archive_, shown_name(*name) +
                                 " is not in the MANIFEST: it holds files the MANIFEST does not "
                                 "list");
        if (seen_[at->second]) refuse(archive_, "\"" + shown_name(*name) + "\" is in it twice");
        seen_[at->second] = true;
        const Listed& f = files_[at->second];
        if (h.size < 0 || static_cast<std::uint64_t>(h.size) != f.length) wrong_length(f);
        return f;
    }
    [[noreturn]] void wrong_length(const Listed& f) const {
        refuse(archive_, shown_name(f.name) + " does not have the length the MANIFEST gives");
    }
    void all_seen() const {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (!seen_[i])
                refuse(archive_,
                       shown_name(files_[i].name) + " is in the MANIFEST but not in the archive");
        }
    }

  private:
    const std::vector<Listed>& files_;
    const std::string& archive_;
    std::map<std::string, std::size_t> index_;
    std::vector<bool> seen_;
};

// One file's data to `sink`, held to its length and sum.
void stream_file(ArchiveReader& reader, const Listed& f, const Entries& entries,
                 const std::string& archive, Sink& sink, std::vector<char>& buffer) {
    sink.begin(f);
    Sha256 sum;
    std::uint64_t total = 0;
    for (std::size_t got; (got = reader.read(buffer.data(), buffer.size())) != 0;) {
        total += got;
        if (total > f.length) entries.wrong_length(f);
        sum.add(buffer.data(), got);
        sink.write(buffer.data(), got);
    }
    if (total != f.length) entries.wrong_length(f);
    if (sum.hex() != f.sum) refuse(archive, shown_name(f.name) + " does not match its SHA-256 sum");
    sink.end();
}

std::vector<Listed> read_entries(ArchiveReader& reader, const std::string& archive, Sink& sink) {
    std::optional<ArchiveReader::Header> h = reader.next();
    if (!h || h->member != manifest_name) refuse(archive, "no MANIFEST at its start");
    const std::string manifest = read_list(reader, *h, archive);
    std::vector<Listed> files = parse_manifest(manifest, archive);
    sink.manifest(manifest);
    Entries entries(files, archive);
    bool sums_seen = false;
    sink.listed(files);
    std::vector<char> buffer(archive_buffer_size);
    while ((h = reader.next())) {
        if (h->member == manifest_name || (h->member == sums_name && sums_seen))
            refuse(archive, "\"" + rules::escaped_text(h->member) + "\" is in it twice");
        if (h->member == sums_name) {
            sums_seen = true;
            if (read_list(reader, *h, archive) != sums_text(files))
                refuse(archive, "SHA256SUMS does not agree with the MANIFEST");
            continue;
        }
        stream_file(reader, entries.entry(*h), entries, archive, sink, buffer);
    }
    entries.all_seen();
    return files;
}

}  // namespace

void refuse_unless_file(data::FileSystem& fs, const std::string& path) {
    if (fs.target_kind(path) == data::FileKind::other)
        throw data::Error{data::error::path_access, 0, path, "not a regular file, so no backup"};
}

std::vector<Listed> read_backup(data::FileSystem& fs, const std::string& path,
                                const std::string& archive, Sink& sink) {
    refuse_unless_file(fs, path);
    const int handle = fs.open_read(path);
    try {
        ArchiveReader reader(fs, handle, archive);
        std::vector<Listed> files = read_entries(reader, archive, sink);
        fs.close(handle);
        return files;
    } catch (...) {
        fs.close(handle);
        throw;
    }
}

std::size_t verify_backup(data::FileSystem& fs, const std::string& archive) {
    return without_abort("read the backup", [&] {
        Sink nothing;
        try {
            return read_backup(fs, archive, archive, nothing).size();
        } catch (const Refusal& r) {
            throw Error{Kind::damaged, r.message};
        } catch (const Error&) {
            throw;
        } catch (const data::Error& f) {
            failed(archive, f);
        }
    });
}

}  // namespace quarvel::backups
