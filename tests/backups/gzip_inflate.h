// Unpacks a gzip file member by member, as gzip -d does, for the tests that look at what a
// backup wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backups/archive_library.h"

namespace quarvel::testing {

// Each member's bytes in order, or nullopt when `file` is not gzip members end to end (a
// damaged member, a wrong check sum or length, anything after the last).
inline std::optional<std::vector<std::string>> gzip_members_of(const std::string& file) {
    const backups::ZlibLibrary& z = backups::zlib_library();
    std::vector<std::string> members;
    std::size_t at = 0;
    while (at < file.size() || members.empty()) {
        z_stream s{};
        if (z.inflate_init2(&s, 15 + 16, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
            return std::nullopt;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
        s.avail_in = static_cast<uInt>(file.size() - at);
        std::string out;
        char buffer[1 << 16];
        int r = Z_OK;
        while (r == Z_OK) {
            s.next_out = reinterpret_cast<Bytef*>(buffer);
            s.avail_out = sizeof buffer;
            r = z.inflate(&s, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - s.avail_out);
        }
        at = file.size() - s.avail_in;
        z.inflate_end(&s);
        if (r != Z_STREAM_END) return std::nullopt;
        members.push_back(std::move(out));
    }
    return members;
}

}  // namespace quarvel::testing
