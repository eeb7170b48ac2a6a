// The archive's callbacks keep a seam failure for the caller; the library's own reasons
// become Errors naming the archive.
#include "backups/archive_stream.h"

#include <cerrno>
#include <new>

#include "backups/job.h"

namespace quarvel::backups {
namespace {

void write_to_seam(SeamFile& f, const unsigned char* bytes, std::size_t n) {
    f.fs.write_at(f.handle, f.offset, bytes, n);
    f.offset += n;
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
    const ArchiveLibrary& ar = archive_library();
    if (ar.error_number(a) == ENOMEM) throw Error{Kind::io, what + ": not enough memory"};
    const char* why = ar.error_string(a);
    throw Error{Kind::io, what + ": " + (why ? why : "failed")};
}

}  // namespace

ArchiveWriter::ArchiveWriter(data::FileSystem& fs, int handle, std::string shown, int level)
    : out_{SeamFile{fs, handle},
           GzipMembers([this](const unsigned char* bytes,
                              std::size_t n) { write_to_seam(out_.file, bytes, n); },
                       level)},
      shown_(std::move(shown)) {
    const ArchiveLibrary& ar = archive_library();
    a_ = ar.write_new();
    if (a_ == nullptr) throw std::bad_alloc();
    const auto to_members = [](archive*, void* client, const void* bytes,
                               std::size_t n) -> la_ssize_t {
        auto* o = static_cast<Output*>(client);
        if (o->abandoned || o->file.failure) return -1;
        try {
            o->members.write(bytes, n);
            return static_cast<la_ssize_t>(n);
        } catch (...) {
            o->file.failure = std::current_exception();
            return -1;
        }
    };
    // Plain ustar: it stores the bytes of a name as they are, where the other formats
    // translate them through the locale and refuse what it lacks.
    // The gzip stream ends the file, and the tar stream ends it: padding either to whole
    // blocks would leave zeros after it, which gzip -t reports.
    if (ar.write_set_format_ustar(a_) != ARCHIVE_OK ||
        ar.write_set_bytes_in_last_block(a_, 1) != ARCHIVE_OK ||
        ar.write_open(a_, &out_, nullptr, to_members, nullptr) != ARCHIVE_OK) {
        try {
            fail();
        } catch (...) {
            ar.write_free(a_);  // no destructor runs for a constructor that throws
            throw;
        }
    }
}

ArchiveWriter::~ArchiveWriter() {
    // Freeing an open archive closes it: after a failure its end must not reach the file.
    out_.abandoned = true;
    archive_library().write_free(a_);
}

void ArchiveWriter::start(const std::string& member, std::uint64_t size, std::time_t mtime) {
    const ArchiveLibrary& ar = archive_library();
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

void ArchiveWriter::write(const void* bytes, std::size_t n) {
    if (n != 0 && archive_library().write_data(a_, bytes, n) != static_cast<la_ssize_t>(n)) fail();
}

void ArchiveWriter::close() {
    if (archive_library().write_close(a_) != ARCHIVE_OK) fail();
    out_.members.finish();
}

void ArchiveWriter::fail() {
    archive_failure(a_, out_.file, "cannot write " + shown_);
}

ArchiveReader::ArchiveReader(data::FileSystem& fs, int handle, std::string shown)
    : file_{fs, handle}, shown_(std::move(shown)) {
    file_.buffer.resize(archive_buffer_size);
    const ArchiveLibrary& ar = archive_library();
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

ArchiveReader::~ArchiveReader() {
    archive_library().read_free(a_);
}

std::optional<ArchiveReader::Header> ArchiveReader::next() {
    const ArchiveLibrary& ar = archive_library();
    archive_entry* entry = nullptr;
    const int r = ar.read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK) fail();
    // The bytes as stored; a name a locale would have to translate comes as UTF-8.
    const char* raw = ar.entry_pathname(entry);
    if (raw == nullptr) raw = ar.entry_pathname_utf8(entry);
    return Header{raw ? raw : "", ar.entry_filetype(entry) == AE_IFREG, ar.entry_size(entry)};
}

std::size_t ArchiveReader::read(char* bytes, std::size_t n) {
    const la_ssize_t got = archive_library().read_data(a_, bytes, n);
    if (got < 0) fail();
    return static_cast<std::size_t>(got);
}

void ArchiveReader::fail() {
    archive_failure(a_, file_, "cannot read " + shown_);
}

}  // namespace quarvel::backups
