// Fixed-length random-access files: the master file, coin files, archive index and copies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/file_system.h"
#include "data/records.h"

namespace quarvel::data {

enum class Access { read_write, read_only };

class RecordFile {
  public:
    // Opens `path` for reading and writing, creating it empty when missing; read_only opens
    // an existing file without creating or changing anything.
    RecordFile(FileSystem& fs, std::string path, std::size_t record_length,
               Access access = Access::read_write);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& path() const { return path_; }
    std::size_t record_length() const { return record_length_; }
    std::uint64_t length();
    // Record n, from 1; bytes past the end of the file read as zero.
    void read(int n, std::span<std::uint8_t> out);
    void write(int n, std::span<const std::uint8_t> bytes);
    // Records first .. first+count-1 in one read, zero-filled past the end.
    std::vector<std::uint8_t> read_block(int first, int count);
    void truncate_records(int count);
    void flush();

  private:
    std::uint64_t offset(int n) const;

    FileSystem& fs_;
    std::string path_;
    std::size_t record_length_;
    int handle_;
};

// The master file and the archive index.
FileDescription read_description(RecordFile& file, int n);
void write_description(RecordFile& file, int n, const FileDescription& d);
// Records 1 to count in one read, zero bytes past the end of the file.
std::vector<FileDescription> read_descriptions(RecordFile& file, int count);
// length / 68 rounded to the nearest whole number, a half going to the even one.
std::int16_t count_from_length(std::uint64_t length);
// Adds 1 to the count and writes `d` there.
void append_description(RecordFile& file, std::int16_t& master_count, const FileDescription& d);
// What removing description n leaves in the master file's bytes `file` (all of them): records
// n+1 .. count+1 shifted down one place (zero bytes past the end), then a blank
// FileDescription at the last counted place, exactly as shifting them one by one in place
// would, so the file keeps its length. The caller stores it through replace_file, so a crash
// leaves the old master file or the new one, never one description in two places.
void remove_description_bytes(std::vector<std::uint8_t>& file, int master_count, int n);
// Every byte of the file, a partial last record included.
std::vector<std::uint8_t> read_whole(RecordFile& file);

// Coin files.
CoinRecord read_coin(RecordFile& file, int n);
void write_coin(RecordFile& file, int n, const CoinRecord& r);
// Records 1 to count in one read, zero bytes past the end of the file.
std::vector<CoinRecord> read_coins(RecordFile& file, int count);

}  // namespace quarvel::data
