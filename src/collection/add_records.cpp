// Adding records in place and as whole new files.
#include "collection/add_records.h"

#include <cstring>

namespace quarvel::collection {

// Adds coin records either to open files, one at a time, or to whole file images in memory. In
// place, the record is flushed before the description that counts it, so a stop between the two
// leaves an uncounted record rather than a count without its record. The new count must fit 16
// bits.
int append_in_place(data::RecordFile& coin_file, data::RecordFile& master, int number,
                    data::FileDescription& fd, int count, const data::CoinRecord& r) {
    const int n = count + 1;
    data::write_coin(coin_file, n, r);
    coin_file.flush();
    fd.record_count = static_cast<std::int16_t>(n);
    data::write_description(master, number, fd);
    master.flush();
    return n;
}

std::vector<std::uint8_t> with_records_appended(std::vector<std::uint8_t> bytes, std::size_t count,
                                                const std::vector<data::CoinRecord>& added) {
    const std::size_t end = (count + added.size()) * data::coin_record_size;
    if (bytes.size() < end) bytes.resize(end, 0);
    // With a count of 3 and two added, records 4 and 5 are written over whatever bytes stood
    // there; a longer file keeps the rest.
    for (std::size_t i = 0; i < added.size(); ++i) {
        const auto b = added[i].encode();
        std::memcpy(bytes.data() + (count + i) * data::coin_record_size, b.data(), b.size());
    }
    return bytes;
}

void put_description(std::vector<std::uint8_t>& master, std::size_t place,
                     const data::FileDescription& d) {
    const std::size_t at = place * data::description_size;
    if (master.size() < at + data::description_size) master.resize(at + data::description_size, 0);
    const auto b = d.encode();
    std::memcpy(master.data() + at, b.data(), b.size());
}

// free_ only moves forward, so no place is given twice. With three descriptions and only the
// middle one blank, the calls return 1, 3, 4. The vector is held by reference and must outlive
// this object.
std::size_t DescriptionPlaces::next() {
    while (free_ < master_.size()) {
        const data::FileDescription& d = master_[free_++];
        if (d.names_no_file() && d.record_count == 0 && d.face_value == 0.0f) return free_ - 1;
    }
    return free_++;
}

}  // namespace quarvel::collection
