// The tar.gz library's functions, and those of the compressor it is built on, looked up when
// the first backup or restore runs, so the program starts without them
// (data/shared_library.h).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

namespace quarvel::backups {

struct ArchiveLibrary {
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_errno) error_number;
    decltype(&::archive_write_new) write_new;
    decltype(&::archive_write_set_format_ustar) write_set_format_ustar;
    decltype(&::archive_write_set_bytes_in_last_block) write_set_bytes_in_last_block;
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

// Throws Error (io) naming the library when it cannot be opened or lacks a function.
const ArchiveLibrary& archive_library();

// The compressor, for the gzip members a backup writes itself (gzip_members.h). Built
// against the same headers the tar.gz library was, so the z_stream layout agrees.
struct ZlibLibrary {
    decltype(&::zlibVersion) version;
    decltype(&::deflateInit2_) deflate_init2;
    decltype(&::deflateReset) deflate_reset;
    decltype(&::deflateBound) deflate_bound;
    decltype(&::deflate) deflate;
    decltype(&::deflateEnd) deflate_end;
    decltype(&::inflateInit2_) inflate_init2;
    decltype(&::inflateReset) inflate_reset;
    decltype(&::inflate) inflate;
    decltype(&::inflateEnd) inflate_end;
};

// As archive_library().
const ZlibLibrary& zlib_library();

}  // namespace quarvel::backups
