// Record access over the file-system seam, and the master-file operations.
#include "data/record_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/failure.h"

namespace quarvel::data {
namespace {

// Runs a call on the file and gives a failure that names no file this file's path, so a
// message that ends the program can say which file it was.
template <class Call>
auto naming(const std::string& path, Call&& call) {
    try {
        return call();
    } catch (Error& f) {
        if (f.path.empty()) f.path = path;
        throw;
    }
}

}  // namespace

// The open uses path_, since the parameter has been moved from by then. If it throws, the
// destructor does not run and there is no handle to close.
RecordFile::RecordFile(FileSystem& fs, std::string path, std::size_t record_length, Access access)
    : fs_(fs),
      path_(std::move(path)),
      record_length_(record_length),
      handle_(access == Access::read_only ? fs.open_read(path_) : fs.open(path_)) {}

RecordFile::~RecordFile() {
    fs_.close(handle_);
}

std::uint64_t RecordFile::length() {
    return naming(path_, [&] { return fs_.length(handle_); });
}

std::uint64_t RecordFile::offset(int n) const {
    if (n < 1) throw Error{error::bad_record_number};
    return static_cast<std::uint64_t>(n - 1) * record_length_;
}

void RecordFile::read(int n, std::span<std::uint8_t> out) {
    std::size_t got =
        naming(path_, [&] { return fs_.read_at(handle_, offset(n), out.data(), out.size()); });
    // A record cut short by the end of the file, or wholly past it, reads as zeros instead of
    // failing. The size of `out`, not the record length, decides how much is read.
    std::memset(out.data() + got, 0, out.size() - got);
}

void RecordFile::write(int n, std::span<const std::uint8_t> bytes) {
    naming(path_, [&] { fs_.write_at(handle_, offset(n), bytes.data(), bytes.size()); });
}

std::vector<std::uint8_t> RecordFile::read_block(int first, int count) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(count < 0 ? 0 : count) * record_length_);
    // Returns before offset() is reached, so a count of zero or less is accepted whatever `first`
    // is.
    if (buf.empty()) return buf;
    std::size_t got =
        naming(path_, [&] { return fs_.read_at(handle_, offset(first), buf.data(), buf.size()); });
    std::memset(buf.data() + got, 0, buf.size() - got);
    return buf;
}

void RecordFile::truncate_records(int count) {
    naming(path_, [&] {
        // A negative count is taken as 0 and empties the file.
        fs_.truncate(handle_, static_cast<std::uint64_t>(count < 0 ? 0 : count) * record_length_);
    });
}

void RecordFile::flush() {
    naming(path_, [&] { fs_.flush(handle_); });
}

FileDescription read_description(RecordFile& file, int n) {
    FileDescription::Bytes b;
    file.read(n, b);
    return FileDescription::decode(b);
}

void write_description(RecordFile& file, int n, const FileDescription& d) {
    auto b = d.encode();
    file.write(n, b);
}

// One read serves all the records. The file must have been opened with description_size as its
// record length: the block is sized by the file's length but cut up by description_size.
std::vector<FileDescription> read_descriptions(RecordFile& file, int count) {
    std::vector<FileDescription> out;
    if (count <= 0) return out;
    const std::vector<std::uint8_t> buf = file.read_block(1, count);
    out.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        out.push_back(FileDescription::decode(std::span<const std::uint8_t, description_size>(
            buf.data() + i * description_size, description_size)));
    }
    return out;
}

std::int16_t count_from_length(std::uint64_t length) {
    double count = std::nearbyint(static_cast<double>(length) / double(description_size));
    if (count > 32767) throw Error{error::overflow};
    return static_cast<std::int16_t>(count);
}

void append_description(RecordFile& file, std::int16_t& master_count, const FileDescription& d) {
    if (master_count == 32767) throw Error{error::overflow};
    ++master_count;
    write_description(file, master_count, d);
}

void remove_description_bytes(std::vector<std::uint8_t>& file, int master_count, int n) {
    if (n < 1) throw Error{error::bad_record_number};
    auto record_at = [&](int i) {
        FileDescription::Bytes b{};
        const std::size_t off = static_cast<std::size_t>(i - 1) * description_size;
        if (off < file.size())
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(off),
                        std::min(description_size, file.size() - off), b.begin());
        return b;
    };
    auto put_at = [&](int i, const FileDescription::Bytes& b) {
        const std::size_t off = static_cast<std::size_t>(i - 1) * description_size;
        if (file.size() < off + description_size) file.resize(off + description_size, 0);
        std::copy(b.begin(), b.end(), file.begin() + static_cast<std::ptrdiff_t>(off));
    };
    for (int i = n; i <= master_count; ++i) put_at(i, record_at(i + 1));
    if (master_count >= 1) put_at(master_count, FileDescription::blank().encode());
}

std::vector<std::uint8_t> read_whole(RecordFile& file) {
    const std::uint64_t length = file.length();
    std::vector<std::uint8_t> all(static_cast<std::size_t>(length));
    if (all.empty()) return all;
    // One record more than the whole ones covers a partial tail. For 300 bytes in records of 128,
    // 3 records (384 bytes) are read and the first 300 kept, which leaves out the zero padding.
    const int records = static_cast<int>(length / file.record_length()) + 1;
    std::vector<std::uint8_t> block = file.read_block(1, records);
    std::copy_n(block.begin(), all.size(), all.begin());
    return all;
}

CoinRecord read_coin(RecordFile& file, int n) {
    CoinRecord::Bytes b;
    file.read(n, b);
    return CoinRecord::decode(b);
}

void write_coin(RecordFile& file, int n, const CoinRecord& r) {
    auto b = r.encode();
    file.write(n, b);
}

// As with descriptions, the file's record length must match the size decoded here,
// coin_record_size. Records past the end of the file are decoded from zeros, so the result has
// `count` entries even when the file is shorter.
std::vector<CoinRecord> read_coins(RecordFile& file, int count) {
    std::vector<CoinRecord> out;
    if (count <= 0) return out;
    std::vector<std::uint8_t> buf = file.read_block(1, count);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(CoinRecord::decode(std::span<const std::uint8_t, coin_record_size>(
            buf.data() + i * coin_record_size, coin_record_size)));
    }
    return out;
}

}  // namespace quarvel::data
