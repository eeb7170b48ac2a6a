// Backup reads every file through the data layer while it holds the lock, so the snapshot is
// consistent, writes the lists first and reads the whole archive back before it takes its
// name. Restore reads the lists first and streams each file into a fresh file of the folder
// it has locked, never holding one whole in memory; the master file comes last.
#include "cli/backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <set>

#include "cli/output.h"
#include "data/collection_folder.h"
#include "data/drive_folders.h"
#include "data/file_system.h"
#include "data/replace_file.h"
#include "data/shared_library.h"
#include "rules/cp437.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

constexpr std::string_view manifest_name = "MANIFEST";
constexpr std::string_view sums_name = "SHA256SUMS";
// A longer collection file is damage (quarvel check says so), and the record offsets of the
// program stop there.
constexpr std::uint64_t longest_file = 2147483647;
// The two lists are read whole. A line is some 80 bytes, so this holds two hundred thousand
// files, far more than a master file can describe, and keeps restore's memory small.
constexpr std::uint64_t longest_list = 16u << 20;
constexpr std::size_t chunk_size = 1 << 16;

// libarchive, opened the first time a backup or restore runs (data/shared_library.h).
struct Archive {
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_errno) error_number;
    decltype(&::archive_write_new) write_new;
    decltype(&::archive_write_add_filter_gzip) write_add_filter_gzip;
    decltype(&::archive_write_set_format_ustar) write_set_format_ustar;
    decltype(&::archive_write_open) write_open;
    decltype(&::archive_write_free) write_free;
    decltype(&::archive_entry_new) entry_new;
    decltype(&::archive_entry_set_pathname) entry_set_pathname;
    decltype(&::archive_entry_set_size) entry_set_size;
    decltype(&::archive_entry_set_filetype) entry_set_filetype;
    decltype(&::archive_entry_set_perm) entry_set_perm;
    decltype(&::archive_entry_set_mtime) entry_set_mtime;
    decltype(&::archive_write_header) write_header;
    decltype(&::archive_write_data) write_data;
    decltype(&::archive_entry_free) entry_free;
    decltype(&::archive_write_close) write_close;
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
    decltype(&::archive_read_support_format_tar) read_support_format_tar;
    decltype(&::archive_read_open) read_open;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
    decltype(&::archive_entry_size) entry_size;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_entry_filetype) entry_filetype;
};

const Archive& lib() {
    static const Archive loaded = [] {
        try {
            static const data::SharedLibrary so(QUARVEL_ARCHIVE_SONAME);
            Archive a{};
            const auto get = [&]<class F>(F*& slot, const char* name) {
                slot = reinterpret_cast<F*>(so.symbol(name));
            };
            get(a.error_string, "archive_error_string");
            get(a.error_number, "archive_errno");
            get(a.write_new, "archive_write_new");
            get(a.write_add_filter_gzip, "archive_write_add_filter_gzip");
            get(a.write_set_format_ustar, "archive_write_set_format_ustar");
            get(a.write_open, "archive_write_open");
            get(a.write_free, "archive_write_free");
            get(a.entry_new, "archive_entry_new");
            get(a.entry_set_pathname, "archive_entry_set_pathname");
            get(a.entry_set_size, "archive_entry_set_size");
            get(a.entry_set_filetype, "archive_entry_set_filetype");
            get(a.entry_set_perm, "archive_entry_set_perm");
            get(a.entry_set_mtime, "archive_entry_set_mtime");
            get(a.write_header, "archive_write_header");
            get(a.write_data, "archive_write_data");
            get(a.entry_free, "archive_entry_free");
            get(a.write_close, "archive_write_close");
            get(a.read_new, "archive_read_new");
            get(a.read_support_filter_gzip, "archive_read_support_filter_gzip");
            get(a.read_support_format_tar, "archive_read_support_format_tar");
            get(a.read_open, "archive_read_open");
            get(a.read_free, "archive_read_free");
            get(a.read_next_header, "archive_read_next_header");
            get(a.entry_pathname, "archive_entry_pathname");
            get(a.entry_pathname_utf8, "archive_entry_pathname_utf8");
            get(a.entry_size, "archive_entry_size");
            get(a.read_data, "archive_read_data");
            get(a.entry_filetype, "archive_entry_filetype");
            return a;
        } catch (const data::LibraryMissing& e) {
            throw CommandError{status::io_error, std::string("the tar.gz library: ") + e.what()};
        }
    }();
    return loaded;
}

class Sha256 {
  public:
    Sha256() { sha256_init(&ctx_); }
    void add(const void* bytes, std::size_t n) {
        sha256_update(&ctx_, n, static_cast<const std::uint8_t*>(bytes));
    }
    std::string hex() {
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&ctx_, SHA256_DIGEST_SIZE, digest);
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (std::uint8_t b : digest) {
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
        return out;
    }

  private:
    sha256_ctx ctx_;
};

// ---- Names ----------------------------------------------------------------------------

// The next code point of UTF-8 `s` from `i`, or nullopt when it is not UTF-8.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || b >= 0xF8 || i + static_cast<std::size_t>(more) > s.size()) return std::nullopt;
    char32_t c = b & (0x3F >> more);
    for (; more > 0; --more) {
        const auto n = static_cast<unsigned char>(s[i++]);
        if ((n & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (n & 0x3F);
    }
    return c;
}

// Control bytes and backslashes as \xHH and \\, so a name holding a newline stays one line.
std::string escaped(std::string_view member) {
    return rules::escaped_text(member);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The inverse of escaped(). A backslash that starts neither form is taken as it is: lists
// written before names were escaped hold names as they were.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hex_value(text[i + 2]) >= 0 && hex_value(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A name as GNU sha256sum writes it: a line holding a backslash, a newline or a carriage
// return starts with a backslash and has them as \\, \n and \r.
std::string sums_line(const std::string& sum, const std::string& member) {
    if (member.find_first_of("\\\n\r") == std::string::npos) return sum + "  " + member + "\n";
    std::string name;
    for (char c : member) {
        if (c == '\\') {
            name += "\\\\";
        } else if (c == '\n') {
            name += "\\n";
        } else if (c == '\r') {
            name += "\\r";
        } else {
            name.push_back(c);
        }
    }
    return "\\" + sum + "  " + name + "\n";
}

// A name restore may write: the master file, a plain coin-file name, or a plain name inside
// the A or B drive folder.
bool safe_entry_name(const std::string& name) {
    if (name == data::master_file_name) return true;
    if (name.size() > 2 && (name[0] == 'A' || name[0] == 'B') && name[1] == '/') {
        return data::is_plain_name(std::string_view(name).substr(2));
    }
    return data::is_plain_name(name);
}

// ---- The archive through the seam ----------------------------------------------------

// A seam handle as libarchive's client data. A failure inside a callback cannot pass
// through the C library; it is kept here and thrown again once libarchive has returned.
struct SeamFile {
    data::FileSystem& fs;
    int handle;
    std::uint64_t offset = 0;
    std::exception_ptr failure = nullptr;
    std::vector<char> buffer = {};
};

la_ssize_t write_to_seam(archive*, void* client, const void* bytes, std::size_t n) {
    auto* f = static_cast<SeamFile*>(client);
    try {
        f->fs.write_at(f->handle, f->offset, bytes, n);
        f->offset += n;
        return static_cast<la_ssize_t>(n);
    } catch (...) {
        f->failure = std::current_exception();
        return -1;
    }
}

la_ssize_t read_from_seam(archive*, void* client, const void** bytes) {
    auto* f = static_cast<SeamFile*>(client);
    try {
        const std::size_t got =
            f->fs.read_at(f->handle, f->offset, f->buffer.data(), f->buffer.size());
        f->offset += got;
        *bytes = f->buffer.data();
        return static_cast<la_ssize_t>(got);
    } catch (...) {
        f->failure = std::current_exception();
        return -1;
    }
}

// Throws what a callback kept, or else libarchive's own reason.
[[noreturn]] void archive_failure(archive* a, const SeamFile& f, const std::string& what) {
    if (f.failure) std::rethrow_exception(f.failure);
    const Archive& ar = lib();
    if (ar.error_number(a) == ENOMEM)
        throw CommandError{status::io_error, what + ": not enough memory"};
    const char* why = ar.error_string(a);
    throw CommandError{status::io_error, what + ": " + (why ? why : "failed")};
}

class ArchiveWriter {
  public:
    ArchiveWriter(data::FileSystem& fs, int handle, std::string shown)
        : file_{fs, handle}, shown_(std::move(shown)) {
        const Archive& ar = lib();
        a_ = ar.write_new();
        if (a_ == nullptr) throw std::bad_alloc();
        // Plain ustar: it stores the bytes of a name as they are, where the other formats
        // translate them through the locale and refuse what it lacks.
        if (ar.write_add_filter_gzip(a_) != ARCHIVE_OK ||
            ar.write_set_format_ustar(a_) != ARCHIVE_OK ||
            ar.write_open(a_, &file_, nullptr, write_to_seam, nullptr) != ARCHIVE_OK) {
            try {
                fail();
            } catch (...) {
                ar.write_free(a_);  // no destructor runs for a constructor that throws
                throw;
            }
        }
    }
    ~ArchiveWriter() { lib().write_free(a_); }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void start(const std::string& member, std::uint64_t size, std::time_t mtime) {
        const Archive& ar = lib();
        archive_entry* entry = ar.entry_new();
        if (entry == nullptr) throw std::bad_alloc();
        ar.entry_set_pathname(entry, member.c_str());
        ar.entry_set_size(entry, static_cast<la_int64_t>(size));
        ar.entry_set_filetype(entry, AE_IFREG);
        ar.entry_set_perm(entry, 0644);
        ar.entry_set_mtime(entry, mtime, 0);
        const int r = ar.write_header(a_, entry);
        ar.entry_free(entry);
        if (r != ARCHIVE_OK) fail();
    }
    void write(const void* bytes, std::size_t n) {
        if (n != 0 && lib().write_data(a_, bytes, n) != static_cast<la_ssize_t>(n)) fail();
    }
    void close() {
        if (lib().write_close(a_) != ARCHIVE_OK) fail();
    }

  private:
    [[noreturn]] void fail() { archive_failure(a_, file_, "cannot write " + shown_); }

    SeamFile file_;
    std::string shown_;
    archive* a_ = nullptr;
};

class ArchiveReader {
  public:
    ArchiveReader(data::FileSystem& fs, int handle, std::string shown)
        : file_{fs, handle}, shown_(std::move(shown)) {
        file_.buffer.resize(chunk_size);
        const Archive& ar = lib();
        a_ = ar.read_new();
        if (a_ == nullptr) throw std::bad_alloc();
        if (ar.read_support_filter_gzip(a_) != ARCHIVE_OK ||
            ar.read_support_format_tar(a_) != ARCHIVE_OK ||
            ar.read_open(a_, &file_, nullptr, read_from_seam, nullptr) != ARCHIVE_OK) {
            try {
                fail();
            } catch (...) {
                ar.read_free(a_);  // no destructor runs for a constructor that throws
                throw;
            }
        }
    }
    ~ArchiveReader() { lib().read_free(a_); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    struct Header {
        std::string member;
        bool regular;
        std::int64_t size;
    };
    // The next entry's header, or nullopt at the end of the archive.
    std::optional<Header> next() {
        const Archive& ar = lib();
        archive_entry* entry = nullptr;
        const int r = ar.read_next_header(a_, &entry);
        if (r == ARCHIVE_EOF) return std::nullopt;
        if (r != ARCHIVE_OK) fail();
        // The bytes as stored; a name a locale would have to translate comes as UTF-8.
        const char* raw = ar.entry_pathname(entry);
        if (raw == nullptr) raw = ar.entry_pathname_utf8(entry);
        return Header{raw ? raw : "", ar.entry_filetype(entry) == AE_IFREG, ar.entry_size(entry)};
    }
    // Up to `n` bytes of the entry's data; 0 at its end.
    std::size_t read(char* bytes, std::size_t n) {
        const la_ssize_t got = lib().read_data(a_, bytes, n);
        if (got < 0) fail();
        return static_cast<std::size_t>(got);
    }

  private:
    [[noreturn]] void fail() { archive_failure(a_, file_, "cannot read " + shown_); }

    SeamFile file_;
    std::string shown_;
    archive* a_ = nullptr;
};

// ---- The lists -----------------------------------------------------------------------

struct Listed {
    std::string sum;
    std::uint64_t length = 0;
    std::string member;  // as the archive names it
    std::string name;    // the collection's name: "COINMSTR", "000001A1", "A/COINMSTR.NDX"
};

std::string manifest_text(const std::vector<Listed>& files) {
    std::string m;
    for (const Listed& f : files)
        m += f.sum + "  " + std::to_string(f.length) + "  " + escaped(f.member) + "\n";
    return m;
}

std::string sums_text(const std::vector<Listed>& files) {
    std::string s;
    for (const Listed& f : files) s += sums_line(f.sum, f.member);
    return s;
}

// A backup that does not check, as "NAME: why"; restore, verify and backup's own reading
// back each say it their way.
struct Refusal : data::Error {
    explicit Refusal(std::string why) : data::Error(0, 0, {}, std::move(why)) {}
};

[[noreturn]] void refuse(const std::string& archive, const std::string& why) {
    throw Refusal{archive + ": " + why};
}

bool is_sum(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// One line per file, `SUM  LENGTH  NAME`, the name running to the end of the line.
std::vector<Listed> parse_manifest(const std::string& text, const std::string& archive) {
    std::vector<Listed> files;
    std::set<std::string> members, names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::size_t gap = line.find("  ", 66);
        Listed f;
        const char* first = line.data() + std::min<std::size_t>(66, line.size());
        const char* last = line.data() + (gap == std::string_view::npos ? line.size() : gap);
        const auto [ptr, ec] = std::from_chars(first, last, f.length);
        if (line.size() < 66 || !is_sum(line.substr(0, 64)) || line.substr(64, 2) != "  " ||
            gap == std::string_view::npos || ec != std::errc() || ptr != last || first == last ||
            gap + 2 >= line.size())
            refuse(archive, "a MANIFEST line that cannot be read");
        f.sum = line.substr(0, 64);
        f.member = unescaped(line.substr(gap + 2));
        const std::optional<std::string> name = file_name_of_member(f.member);
        if (!name || !safe_entry_name(*name))
            refuse(archive, "refused entry \"" + escaped(f.member) +
                                "\": only plain files of a collection are restored");
        f.name = *name;
        if (f.length > longest_file)
            refuse(archive, shown_name(f.name) + " is longer than 2147483647 bytes");
        if (f.member == manifest_name || f.member == sums_name ||
            !members.insert(f.member).second || !names.insert(f.name).second)
            refuse(archive, shown_name(f.name) + " is in the MANIFEST twice");
        files.push_back(std::move(f));
    }
    if (!names.count(std::string(data::master_file_name))) refuse(archive, "no COINMSTR");
    return files;
}

// Where a checked backup's files go, one entry at a time.
class Sink {
  public:
    virtual ~Sink() = default;
    // Before the first file's data, once the MANIFEST has been read.
    virtual void listed(const std::vector<Listed>&) {}
    virtual void begin(const Listed&) {}
    virtual void write(const char*, std::size_t) {}
    virtual void end() {}
};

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

// Reads the backup `archive` and checks it against its MANIFEST as it goes: the MANIFEST
// first, each entry refused before its data when the MANIFEST does not list it or gives
// another length, each file's data streamed to `sink` and its sum checked at its end.
// `archive` is the name messages give the file at `path`.
std::vector<Listed> read_backup(data::FileSystem& fs, const std::string& path,
                                const std::string& archive, Sink& sink) {
    const int handle = fs.open_read(path);
    try {
        ArchiveReader reader(fs, handle, archive);
        std::optional<ArchiveReader::Header> h = reader.next();
        if (!h || h->member != manifest_name) refuse(archive, "no MANIFEST at its start");
        std::vector<Listed> files = parse_manifest(read_list(reader, *h, archive), archive);
        std::map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < files.size(); ++i) index[files[i].member] = i;
        std::vector<bool> seen(files.size(), false);
        bool sums_seen = false;
        sink.listed(files);
        std::vector<char> buffer(chunk_size);
        while ((h = reader.next())) {
            if (h->member == manifest_name || (h->member == sums_name && sums_seen))
                refuse(archive, "\"" + escaped(h->member) + "\" is in it twice");
            if (h->member == sums_name) {
                sums_seen = true;
                if (read_list(reader, *h, archive) != sums_text(files))
                    refuse(archive, "SHA256SUMS does not agree with the MANIFEST");
                continue;
            }
            const std::optional<std::string> name = file_name_of_member(h->member);
            if (!h->regular || !name || !safe_entry_name(*name))
                refuse(archive, "refused entry \"" + escaped(h->member) +
                                    "\": only plain files of a collection are restored");
            const auto at = index.find(h->member);
            if (at == index.end())
                refuse(archive, shown_name(*name) +
                                    " is not in the MANIFEST: it holds files the MANIFEST does "
                                    "not list");
            if (seen[at->second]) refuse(archive, "\"" + shown_name(*name) + "\" is in it twice");
            seen[at->second] = true;
            const Listed& f = files[at->second];
            if (h->size < 0 || static_cast<std::uint64_t>(h->size) != f.length)
                refuse(archive,
                       shown_name(f.name) + " does not have the length the MANIFEST gives");
            sink.begin(f);
            Sha256 sum;
            std::uint64_t total = 0;
            for (std::size_t got; (got = reader.read(buffer.data(), buffer.size())) != 0;) {
                total += got;
                if (total > f.length)
                    refuse(archive,
                           shown_name(f.name) + " does not have the length the MANIFEST gives");
                sum.add(buffer.data(), got);
                sink.write(buffer.data(), got);
            }
            if (total != f.length)
                refuse(archive,
                       shown_name(f.name) + " does not have the length the MANIFEST gives");
            if (sum.hex() != f.sum)
                refuse(archive, shown_name(f.name) + " does not match its SHA-256 sum");
            sink.end();
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!seen[i])
                refuse(archive,
                       shown_name(files[i].name) + " is in the MANIFEST but not in the archive");
        }
        fs.close(handle);
        return files;
    } catch (...) {
        fs.close(handle);
        throw;
    }
}

// A data failure as a message that names `path` (the name the user gave), whatever scratch
// name the failure met.
[[noreturn]] void failed(const std::string& path, const data::Failure& f) {
    throw CommandError{status::io_error, f, path};
}

// ---- Backup --------------------------------------------------------------------------

struct Source {
    std::string path;  // where it is read
    Listed listed;
};

// Reads `path` once through to give its length and sum; `name` is its name in messages.
Source measured(data::FileSystem& fs, const std::string& path, const std::string& name) {
    Source s{path, {}};
    s.listed.name = name;
    s.listed.member = member_name(name);
    const int h = fs.open_read(path);
    try {
        s.listed.length = fs.length(h);
        if (s.listed.length > longest_file) {
            throw CommandError{status::io_error, shown_name(name) +
                                                     " is longer than 2147483647 bytes; see "
                                                     "quarvel check"};
        }
        std::vector<char> buffer(chunk_size);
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

// The regular files with plain names of the drive folder `setting` stands for; the rule of
// data/drive_folders.h decides whether a link is followed.
void take_drive_folder(const Context& ctx, const std::string& setting, const std::string& label,
                       std::vector<Source>& sources) {
    const data::DriveFolder d = data::find_drive_folder(ctx.fs, ctx.data_dir, setting);
    switch (d.state) {
        case data::DriveFolderState::missing:
            note(ctx) << "drive folder " << label << " (" << d.path << ") not found\n";
            return;
        case data::DriveFolderState::link_refused:
            throw CommandError{status::io_error,
                               d.path +
                                   " is a symbolic link; a drive folder in the collection "
                                   "is never followed (QUARVEL_DRIVE_" +
                                   label + " may name the folder it points to)"};
        case data::DriveFolderState::not_a_folder:
            throw CommandError{status::io_error, d.path + " is not a folder (drive " + label + ")"};
        case data::DriveFolderState::folder:
            break;
    }
    std::vector<std::string> names;
    for (const std::string& n : ctx.fs.list_folder(d.path)) {
        if (!data::is_plain_name(n)) continue;
        if (ctx.fs.kind(data::path_in(d.path, n)) == data::FileKind::regular) {
            names.push_back(n);
        } else {
            note(ctx) << "" << shown_name(std::string(label).append("/").append(n))
                      << " is not a regular file and is left out\n";
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        sources.push_back(
            measured(ctx.fs, data::path_in(d.path, n), std::string(label).append("/").append(n)));
    note(ctx) << "drive folder " << label << " (" << d.path << "): " << names.size() << " files\n";
}

// Every file of the collection, measured, while the caller holds the lock.
std::vector<Source> collect(const Context& ctx, const BackupOptions& o) {
    std::vector<Source> sources;
    const std::vector<data::FileDescription> master = read_master(ctx);
    const std::string master_name(data::master_file_name);
    sources.push_back(measured(ctx.fs, data::path_in(ctx.data_dir, master_name), master_name));
    std::set<std::string> seen;
    for (const data::FileDescription& d : master) {
        if (d.names_no_file()) continue;
        const std::string name = d.file_name.trimmed();
        if (!data::is_plain_name(name) || !seen.insert(name).second) continue;
        const std::string p = data::path_in(ctx.data_dir, name);
        const data::FileKind kind = ctx.fs.kind(p);
        if (kind == data::FileKind::regular) {
            sources.push_back(measured(ctx.fs, p, name));
        } else if (kind != data::FileKind::missing) {
            // The functions refuse it too (error 75); a backup says it has not got it.
            note(ctx) << "" << shown_name(name) << " is not a regular file and is left out\n";
        }
    }
    take_drive_folder(ctx, o.drive_a, "A", sources);
    take_drive_folder(ctx, o.drive_b, "B", sources);
    return sources;
}

void write_entries(data::FileSystem& fs, int handle, const std::string& shown,
                   const std::vector<Source>& sources, std::time_t now) {
    std::vector<Listed> files;
    files.reserve(sources.size());
    for (const Source& s : sources) files.push_back(s.listed);
    ArchiveWriter w(fs, handle, shown);
    for (const auto& [name, text] :
         {std::pair{manifest_name, manifest_text(files)}, std::pair{sums_name, sums_text(files)}}) {
        w.start(std::string(name), text.size(), now);
        w.write(text.data(), text.size());
    }
    std::vector<char> buffer(chunk_size);
    for (const Source& s : sources) {
        w.start(s.listed.member, s.listed.length, now);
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
            if (at != s.listed.length || fs.length(h) != s.listed.length ||
                sum.hex() != s.listed.sum) {
                throw CommandError{status::io_error,
                                   shown_name(s.listed.name) + " changed while it was backed up"};
            }
        } catch (...) {
            fs.close(h);
            throw;
        }
        fs.close(h);
    }
    w.close();
}

// ---- Restore -------------------------------------------------------------------------

// Writes each checked file to a fresh file of the locked, empty folder, and remembers what it
// made so a failure removes exactly that.
class Restoring : public Sink {
  public:
    Restoring(const Context& ctx, const std::string& archive) : ctx_(ctx), archive_(archive) {}
    // It owns the open file and the list of what it made.
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;
    ~Restoring() override {
        if (handle_ >= 0) ctx_.fs.close(handle_);
    }

    void listed(const std::vector<Listed>& files) override { refuse_case_twins(files); }
    void begin(const Listed& f) override {
        std::string path;
        if (f.name == data::master_file_name) {
            path = in_folder(data::master_scratch_name);
            master_scratch_ = path;
        } else {
            if (f.name[1] == '/') make_drive_folder(f.name.substr(0, 1));
            path = in_folder(f.name);
        }
        handle_ = ctx_.fs.create_new(path);
        made_files_.push_back(path);
        offset_ = 0;
    }
    void write(const char* bytes, std::size_t n) override {
        ctx_.fs.write_at(handle_, offset_, bytes, n);
        offset_ += n;
    }
    void end() override {
        ctx_.fs.flush(handle_);
        ctx_.fs.close(handle_);
        handle_ = -1;
    }

    // The coin files and their folders are durable before the master file takes its name,
    // so a power cut leaves a folder without a master file, never a master file whose coin
    // files are missing.
    void finish() {
        for (const std::string& folder : made_folders_) ctx_.fs.flush_folder(folder);
        ctx_.fs.flush_folder(ctx_.data_dir);
        if (master_scratch_.empty()) refuse(archive_, "no COINMSTR");
        // Listed before the rename: a failure after it (the folder flush) takes the master
        // file away first, so the folder never shows it beside a collection cut short.
        made_files_.push_back(in_folder(std::string(data::master_file_name)));
        data::put_scratch_in_place(ctx_.fs, master_scratch_, made_files_.back());
    }
    void undo() noexcept {
        if (handle_ >= 0) ctx_.fs.close(handle_), handle_ = -1;
        for (auto f = made_files_.rbegin(); f != made_files_.rend(); ++f) {
            try {
                ctx_.fs.remove(*f);
            } catch (...) {
                // Left behind; the failure reported is the first one.
            }
        }
        for (auto d = made_folders_.rbegin(); d != made_folders_.rend(); ++d) {
            try {
                ctx_.fs.remove_folder(*d);
            } catch (...) {
            }
        }
    }

  private:
    std::string folder() const { return ctx_.data_dir.empty() ? "." : ctx_.data_dir; }
    std::string in_folder(std::string_view name) const {
        return data::path_in(ctx_.data_dir, name);
    }
    void make_drive_folder(const std::string& label) {
        const std::string path = in_folder(label);
        if (std::find(made_folders_.begin(), made_folders_.end(), path) != made_folders_.end())
            return;
        ctx_.fs.create_folder(path);
        made_folders_.push_back(path);
    }

    // In a folder that ignores case (a FAT stick) two names that differ only by case would be
    // one file, the second restored over the first. Only a backup holding such twins asks the
    // folder, by making a probe file and looking it up under the other case.
    void refuse_case_twins(const std::vector<Listed>& files) {
        auto folded = [](std::string s) {
            for (char& c : s) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            return s;
        };
        std::map<std::string, const Listed*> by_folded;
        const Listed* a = nullptr;
        const Listed* b = nullptr;
        for (const Listed& f : files) {
            const auto placed = by_folded.emplace(folded(f.name), &f);
            if (!placed.second && !a) a = placed.first->second, b = &f;
        }
        if (!a) return;
        const std::string probe = in_folder("case-probe.tmp");
        const int h = ctx_.fs.create_new(probe);
        ctx_.fs.close(h);
        made_files_.push_back(probe);
        const bool ignores_case =
            ctx_.fs.kind(in_folder("CASE-PROBE.TMP")) != data::FileKind::missing;
        ctx_.fs.remove(probe);
        made_files_.pop_back();
        if (ignores_case) {
            throw CommandError{status::data_error,
                               archive_ + ": " + shown_name(a->name) + " and " +
                                   shown_name(b->name) + " differ only by case and " + folder() +
                                   " does not tell them apart; restore it into a folder that "
                                   "keeps case; nothing restored"};
        }
    }

    const Context& ctx_;
    std::string archive_;
    int handle_ = -1;
    std::uint64_t offset_ = 0;
    std::string master_scratch_;
    std::vector<std::string> made_files_, made_folders_;
};

template <typename Body>
auto without_abort(const char* what, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw CommandError{status::io_error, std::string("not enough memory to ") + what};
    }
}

}  // namespace

std::string member_name(std::string_view file_name) {
    std::string out;
    for (char c : file_name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            rules::append_utf8(out, rules::cp437_to_unicode(b));
        }
    }
    return out;
}

std::optional<std::string> file_name_of_member(std::string_view member) {
    std::string out;
    for (std::size_t i = 0; i < member.size();) {
        const std::optional<char32_t> c = next_code_point(member, i);
        if (!c) return std::nullopt;
        if (*c < 0x80) {
            out.push_back(static_cast<char>(*c));
            continue;
        }
        const std::optional<std::uint8_t> b = rules::unicode_to_cp437(*c);
        if (!b || *b < 0x80) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    // One member name for each file name: another spelling of the same bytes is refused.
    if (member_name(out) != member) return std::nullopt;
    return out;
}

std::string shown_name(std::string_view file_name) {
    return rules::escaped_name(file_name);
}

std::string sha256_hex(const std::string& bytes) {
    Sha256 s;
    s.add(bytes.data(), bytes.size());
    return s.hex();
}

std::string default_backup_name(std::time_t now) {
    const std::tm* local = std::localtime(&now);
    char buf[64];
    std::strftime(buf, sizeof buf, "quarvel-backup-%Y%m%d-%H%M%S.tar.gz", local);
    return buf;
}

std::size_t write_backup(const Context& ctx, const BackupOptions& o, const std::string& path,
                         std::time_t now) {
    return without_abort("write the backup", [&] {
        refuse_collection_file(ctx, path);
        // An earlier backup may be the only good copy left: never written over.
        if (ctx.fs.kind(path) != data::FileKind::missing) {
            throw CommandError{status::cant_create,
                               path + " exists; a backup never replaces another file"};
        }
        std::vector<Source> sources;
        std::unique_ptr<data::DirectoryLock> lock;
        if (o.take_lock) lock = lock_collection(ctx);
        sources = collect(ctx, o);
        auto [partial, handle] = create_partial(ctx, path);
        bool placed = false;
        try {
            try {
                write_entries(ctx.fs, handle, path, sources, now);
                ctx.fs.flush(handle);
            } catch (const data::Failure& f) {
                failed(path, f);
            }
            ctx.fs.close(handle);
            handle = -1;
            // Read back whole before it takes its name: a backup that does not restore is
            // worse than none, as it is trusted.
            Sink nothing;
            std::vector<Listed> back;
            try {
                back = read_backup(ctx.fs, partial, path, nothing);
            } catch (const Refusal& r) {
                throw CommandError{status::io_error,
                                   "cannot write " + path + ": reading it back found " + r.message};
            } catch (const CommandError& e) {
                throw CommandError{status::io_error,
                                   "reading " + path + " back: " + data::describe(e)};
            } catch (const data::Failure& f) {
                failed(path, f);
            }
            bool same = back.size() == sources.size();
            for (std::size_t i = 0; same && i < back.size(); ++i)
                same =
                    back[i].sum == sources[i].listed.sum && back[i].name == sources[i].listed.name;
            if (!same)
                throw CommandError{status::io_error, "reading " + path + " back gave other files"};
            try {
                put_in_place(ctx, partial, path);
            } catch (const CommandError&) {
                // Renamed but its folder not flushed: the name may not survive a power cut,
                // and a failed backup leaves no file.
                if (ctx.fs.kind(partial) == data::FileKind::missing) ctx.fs.remove(path);
                throw;
            }
            placed = true;
        } catch (...) {
            if (handle >= 0) ctx.fs.close(handle);
            if (!placed) {
                try {
                    ctx.fs.remove(partial);
                } catch (const data::Failure&) {
                    // Left behind under its scratch name; the first failure is reported.
                }
            }
            throw;
        }
        return sources.size();
    });
}

std::size_t verify_backup(data::FileSystem& fs, const std::string& archive) {
    return without_abort("read the backup", [&] {
        Sink nothing;
        try {
            return read_backup(fs, archive, archive, nothing).size();
        } catch (const Refusal& r) {
            throw CommandError{status::data_error, r.message};
        } catch (const data::Failure& f) {
            failed(archive, f);
        }
    });
}

std::size_t restore_backup(const Context& ctx, const std::string& archive) {
    return without_abort("restore the backup", [&] {
        const std::string folder = ctx.data_dir.empty() ? "." : ctx.data_dir;
        try {
            // The archive must open before anything is made.
            ctx.fs.close(ctx.fs.open_read(archive));
        } catch (const data::Failure& f) {
            failed(archive, f);
        }
        std::vector<std::string> made;
        try {
            made = data::make_missing_folders(ctx.fs, folder);
        } catch (const data::Failure& f) {
            failed(folder, f);
        }
        const auto remove_made = [&] {
            for (auto d = made.rbegin(); d != made.rend(); ++d) {
                try {
                    ctx.fs.remove_folder(*d);
                } catch (const data::Failure&) {
                    // Not empty (another program's files) or gone: left as it is.
                }
            }
        };
        // The lock first, then the look inside: another restore may be filling the folder.
        // Refused because another holds it, or because it is not empty, restore touches
        // nothing, not even a folder it made, which the other may be using.
        std::unique_ptr<data::DirectoryLock> lock;
        bool empty = false;
        try {
            lock = lock_collection(ctx);
            empty = ctx.fs.list_folder(folder).empty();
        } catch (const CommandError& e) {
            if (e.exit_status != status::in_use) remove_made();
            throw;
        } catch (const data::Failure&) {
            remove_made();
            throw;
        }
        if (!empty) {
            throw CommandError{
                status::cant_create,
                ctx.data_dir + " is not empty; restore writes only into an empty or new folder"};
        }
        Restoring restoring(ctx, archive);
        std::size_t count = 0;
        try {
            try {
                count = read_backup(ctx.fs, archive, archive, restoring).size();
                restoring.finish();
            } catch (const Refusal& r) {
                throw CommandError{status::data_error, r.message + "; nothing restored"};
            } catch (const data::Failure& f) {
                failed(f.path == archive ? archive : folder, f);
            }
        } catch (...) {
            restoring.undo();
            remove_made();
            throw;
        }
        return count;
    });
}

int run_backup(const Context& ctx, const BackupOptions& o) {
    return run_command(ctx, [&] {
        const std::time_t now = std::time(nullptr);
        const std::string path = o.output.empty() ? default_backup_name(now) : o.output;
        const std::size_t files = write_backup(ctx, o, path, now);
        ctx.out << path << ": " << files << " files\n";
        return status::ok;
    });
}

int run_restore(const Context& ctx, const RestoreOptions& o) {
    return run_command(ctx, [&] {
        const std::size_t files = restore_backup(ctx, o.archive);
        ctx.out << "restored " << files << " files into " << rules::escaped_text(ctx.folder_shown())
                << '\n';
        return status::ok;
    });
}

}  // namespace quarvel::cli
