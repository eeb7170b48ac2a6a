// One table of the tar.gz library, filled by name from its shared object the first time.
#include "backups/archive_library.h"

#include "backups/job.h"
#include "data/shared_library.h"

namespace quarvel::backups {
namespace {

ArchiveLibrary load(const data::SharedLibrary& so) {
    ArchiveLibrary a{};
    const auto get = [&]<class F>(F*& slot, const char* name) {
        slot = reinterpret_cast<F*>(so.symbol(name));
    };
    get(a.error_string, "archive_error_string");
    get(a.error_number, "archive_errno");
    get(a.write_new, "archive_write_new");
    get(a.write_set_format_ustar, "archive_write_set_format_ustar");
    get(a.write_set_bytes_in_last_block, "archive_write_set_bytes_in_last_block");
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
}

}  // namespace

const ArchiveLibrary& archive_library() {
    static const ArchiveLibrary loaded = [] {
        try {
            static const data::SharedLibrary so(QUARVEL_ARCHIVE_SONAME);
            return load(so);
        } catch (const data::LibraryMissing& e) {
            throw Error{Kind::io, std::string("the tar.gz library: ") + e.what()};
        }
    }();
    return loaded;
}

const ZlibLibrary& zlib_library() {
    static const ZlibLibrary loaded = [] {
        try {
            static const data::SharedLibrary so(QUARVEL_ZLIB_SONAME);
            ZlibLibrary z{};
            const auto get = [&]<class F>(F*& slot, const char* name) {
                slot = reinterpret_cast<F*>(so.symbol(name));
            };
            get(z.version, "zlibVersion");
            get(z.deflate_init2, "deflateInit2_");
            get(z.deflate_reset, "deflateReset");
            get(z.deflate_bound, "deflateBound");
            get(z.deflate, "deflate");
            get(z.deflate_end, "deflateEnd");
            get(z.inflate_init2, "inflateInit2_");
            get(z.inflate_reset, "inflateReset");
            get(z.inflate, "inflate");
            get(z.inflate_end, "inflateEnd");
            return z;
        } catch (const data::LibraryMissing& e) {
            throw Error{Kind::io, std::string("the compression library: ") + e.what()};
        }
    }();
    return loaded;
}

}  // namespace quarvel::backups
