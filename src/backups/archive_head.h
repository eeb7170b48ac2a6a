// The first entry of a tar.gz, read with the compressor alone: what the terminal program
// needs of a backup at start-up, without opening the archive library and the dozen it
// brings (the compressor is one small library of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/file_system.h"

namespace quarvel::backups {

struct ArchiveHead {
    std::string member;      // as its header names it
    std::int64_t mtime = 0;  // UTC seconds, as its header gives them
    std::uint64_t size = 0;  // the entry's length, as its header gives it
    std::string data;        // its first `most` bytes, or all of them when shorter
};

// The header and up to `most` bytes of the data of the first entry of the tar.gz at `path`
// (a plain ustar header; gzip members one after another, as a gzip reader takes them).
// `archive` names the file in refusals. Throws Refusal for what is not such an archive or is
// cut short before `most` bytes, data::Error for a call that fails, Error (io) when the
// compressor cannot be opened.
ArchiveHead read_archive_head(data::FileSystem& fs, const std::string& path,
                              const std::string& archive, std::size_t most);

}  // namespace quarvel::backups
