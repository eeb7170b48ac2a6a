// A tar.gz written and read through the file-system seam, so a backup meets every failure
// the tests inject, one entry at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "backups/archive_library.h"
#include "backups/gzip_members.h"
#include "data/file_system.h"

namespace quarvel::backups {

// What the archive reads and writes at a time: a coin file is never held whole.
inline constexpr std::size_t archive_buffer_size = 1 << 16;

// A seam handle as libarchive's client data. A failure inside a callback cannot pass
// through the C library; it is kept here and thrown again once libarchive has returned.
struct SeamFile {
    data::FileSystem& fs;
    int handle;
    std::uint64_t offset = 0;
    std::exception_ptr failure = nullptr;
    std::vector<char> buffer = {};
};

// Writes to the open seam handle; `shown` names the archive in messages. The library writes
// the tar stream; it is compressed as gzip members on every core (gzip_members.h) and each
// member reaches the seam from the calling thread. Every failure throws: a seam Error as
// it came, the library's own as Error (io).
class ArchiveWriter {
  public:
    ArchiveWriter(data::FileSystem& fs, int handle, std::string shown, int level = member_level);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // A regular file of `size` bytes named `member`; its data follows through write().
    void start(const std::string& member, std::uint64_t size, std::time_t mtime);
    void write(const void* bytes, std::size_t n);
    void close();

  private:
    [[noreturn]] void fail();

    // The library's client data: what its callback hands the stream to.
    struct Output {
        SeamFile file;
        GzipMembers members;
        bool abandoned = false;  // freed without a close: nothing more is written
    };

    Output out_;
    std::string shown_;
    archive* a_ = nullptr;
};

class ArchiveReader {
  public:
    ArchiveReader(data::FileSystem& fs, int handle, std::string shown);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    struct Header {
        std::string member;
        bool regular;
        std::int64_t size;
    };
    // The next entry's header, or nullopt at the end of the archive.
    std::optional<Header> next();
    // Up to `n` bytes of the entry's data; 0 at its end.
    std::size_t read(char* bytes, std::size_t n);

  private:
    [[noreturn]] void fail();

    SeamFile file_;
    std::string shown_;
    archive* a_ = nullptr;
};

}  // namespace quarvel::backups
