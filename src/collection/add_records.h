// Adding records to a coin file, by the two designs the front ends rest on. The screens add
// in place, one record at a time, each on the disk before the count that covers it. Import
// builds each file's new contents whole, and the command line replaces every file in one
// step that puts back what it had replaced when a later file fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::collection {

// In place: `r` written as record count + 1 of `coin_file` and flushed, then description
// `number` of `master` (`fd`) rewritten with the count raised and flushed. Returns the new
// count.
int append_in_place(data::RecordFile& coin_file, data::RecordFile& master, int number,
                    data::FileDescription& fd, int count, const data::CoinRecord& r);

// Whole file: the bytes of a coin file with `added` after its first `count` records. The
// file only grows: bytes past the records are kept, and a file shorter than its count is
// filled with zero bytes up to it.
std::vector<std::uint8_t> with_records_appended(std::vector<std::uint8_t> bytes, std::size_t count,
                                                const std::vector<data::CoinRecord>& added);

// Whole file: master-file bytes with description `place` (from 0) set to `d`, the file
// grown to hold it.
void put_description(std::vector<std::uint8_t>& master, std::size_t place,
                     const data::FileDescription& d);

// Where import's new descriptions go: a blank description with nothing in it (init leaves
// one) is taken before the master file grows, so the file list shows no empty line.
class DescriptionPlaces {
  public:
    explicit DescriptionPlaces(const std::vector<data::FileDescription>& master)
        : master_(master) {}
    std::size_t next();

  private:
    const std::vector<data::FileDescription>& master_;
    std::size_t free_ = 0;
};

}  // namespace quarvel::collection
