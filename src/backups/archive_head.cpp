// Only what a backup's own writer puts first is taken: one plain ustar header whose sum
// checks and whose numbers are octal; anything else is refused, and the full reader (the
// archive library, with every check restore makes) has the last word on what a backup holds.
#include "backups/archive_head.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "backups/archive_library.h"
#include "backups/manifest.h"

namespace quarvel::backups {
namespace {

constexpr std::size_t block = 512;
constexpr std::size_t input_chunk = std::size_t{16} << 10;

// The gzip members of a file, inflated one after another.
class Inflating {
  public:
    Inflating(data::FileSystem& fs, int handle, const std::string& archive)
        : z_lib_(zlib_library()), fs_(fs), handle_(handle), archive_(archive), input_(input_chunk) {
        // A gzip stream, not a bare zlib one.
        if (z_lib_.inflate_init2(&z_, 15 + 16, ZLIB_VERSION, static_cast<int>(sizeof z_)) != Z_OK)
            refuse(archive_, "cannot start reading it");
    }
    ~Inflating() { z_lib_.inflate_end(&z_); }
    Inflating(const Inflating&) = delete;
    Inflating& operator=(const Inflating&) = delete;

    // Fills `out` whole, or refuses: the archive ends before it.
    void read(char* out, std::size_t n) {
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(n);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0 && !refill()) refuse(archive_, "it ends before its MANIFEST");
            const int r = z_lib_.inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                // Another member may follow, as gzip itself reads them.
                if (z_lib_.inflate_reset(&z_) != Z_OK) refuse(archive_, "not a gzip stream");
            } else if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in == 0)) {
                refuse(archive_, "not a gzip stream that can be read");
            }
        }
    }

  private:
    bool refill() {
        const std::size_t got = fs_.read_at(handle_, offset_, input_.data(), input_.size());
        offset_ += got;
        z_.next_in = reinterpret_cast<Bytef*>(input_.data());
        z_.avail_in = static_cast<uInt>(got);
        return got > 0;
    }

    const ZlibLibrary& z_lib_;
    data::FileSystem& fs_;
    int handle_;
    const std::string& archive_;
    std::vector<char> input_;
    std::uint64_t offset_ = 0;
    z_stream z_{};
};

std::optional<std::uint64_t> octal(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
        if (v > (UINT64_MAX >> 3)) return std::nullopt;
        v = v * 8 + static_cast<std::uint64_t>(field[i] - '0');
    }
    if (digits == 0) return std::nullopt;
    for (; i < field.size(); ++i) {
        if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
    }
    return v;
}

std::string text_field(std::string_view field) {
    return std::string(field.substr(0, std::min(field.find('\0'), field.size())));
}

bool sum_checks(const std::array<char, block>& h) {
    const std::optional<std::uint64_t> recorded = octal(std::string_view(h.data() + 148, 8));
    if (!recorded) return false;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < block; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
    return sum == *recorded;
}

}  // namespace

ArchiveHead read_archive_head(data::FileSystem& fs, const std::string& path,
                              const std::string& archive, std::size_t most) {
    const int handle = fs.open_read(path);
    try {
        Inflating in(fs, handle, archive);
        std::array<char, block> h{};
        in.read(h.data(), h.size());
        const std::string_view v(h.data(), h.size());
        const char type = h[156];
        const std::optional<std::uint64_t> size = octal(v.substr(124, 12));
        const std::optional<std::uint64_t> mtime = octal(v.substr(136, 12));
        if (v.substr(257, 5) != "ustar" || !sum_checks(h) || (type != '0' && type != '\0') ||
            !size || !mtime)
            refuse(archive, "no MANIFEST at its start");
        ArchiveHead head;
        const std::string prefix = text_field(v.substr(345, 155));
        head.member = (prefix.empty() ? "" : prefix + "/") + text_field(v.substr(0, 100));
        head.size = *size;
        head.mtime = static_cast<std::int64_t>(std::min<std::uint64_t>(*mtime, INT64_MAX));
        head.data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, *size)));
        in.read(head.data.data(), head.data.size());
        fs.close(handle);
        return head;
    } catch (...) {
        fs.close(handle);
        throw;
    }
}

}  // namespace quarvel::backups
