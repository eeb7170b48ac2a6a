// Fuzz target: a master file's bytes (or an archive index, the same layout) through the
// decoding, the count from length and the removal of a description.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "data/failure.h"
#include "data/record_file.h"
#include "data/records.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t length = size;
    int count = 0;
    try {
        count = data::count_from_length(length);
    } catch (const data::Error&) {
        return 0;  // more than 32767 records: an overflow, as the program reports it
    }
    for (std::size_t off = 0; off + data::description_size <= size; off += data::description_size) {
        const std::span<const std::uint8_t, data::description_size> raw(data + off,
                                                                        data::description_size);
        const data::FileDescription d = data::FileDescription::decode(raw);
        // Every byte comes back as it was, padding and damage included.
        const auto back = d.encode();
        if (!std::equal(back.begin(), back.end(), raw.begin())) std::abort();
        (void)d.file_name.trimmed();
    }
    if (count >= 1) {
        std::vector<std::uint8_t> file(data, data + size);
        const int n = 1 + (size > 0 ? data[0] : 0) % count;
        data::remove_description_bytes(file, count, n);
        // The file keeps its length (grown to whole records where the count rounded up) and
        // its last counted place is blank.
        const std::size_t whole = static_cast<std::size_t>(count) * data::description_size;
        if (file.size() != std::max(size, whole)) std::abort();
        const auto blank = data::FileDescription::blank().encode();
        if (!std::equal(blank.begin(), blank.end(),
                        file.begin() + static_cast<std::ptrdiff_t>(whole - data::description_size)))
            std::abort();
    }
    return 0;
}
