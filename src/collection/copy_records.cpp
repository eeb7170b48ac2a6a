// Copying and merging records.
#include "collection/copy_records.h"

namespace quarvel::collection {

// Fills a new coin file from existing ones, record by record where fields may be cleared, or as
// one block where they stay as they are. Records are numbered from 1 in both files, so copying 5
// to 7 writes 1 to 3, and a first above last copies nothing. The callback runs after each write
// and must not be empty.
void copy_range(data::RecordFile& source, int first, int last, data::RecordFile& target,
                bool holdings, const std::function<void(const data::CoinRecord&)>& each) {
    int to = 1;
    for (int from = first; from <= last; ++from, ++to) {
        data::CoinRecord r = data::read_coin(source, from);
        if (!holdings) {
            r.grade.assign("");
            r.quantity = 0;
            r.value = 0.0f;
            r.cost = 0.0f;
        }
        data::write_coin(target, to, r);
        each(r);
    }
}

data::CoinRecord first_record(std::string_view first_year) {
    data::CoinRecord r = data::CoinRecord::zero();
    r.date.assign(first_year);
    return r;
}

MergeRefusal merge_refusal(const data::FileDescription& first,
                           const data::FileDescription& second) {
    // Negative counts are ruled out first: -5 and 1000 would add up to 995 and pass the limit
    // below. 600 and 400 are accepted, 600 and 401 are not.
    if (first.record_count < 0 || second.record_count < 0) return MergeRefusal::count_below_0;
    // A coin file holds at most 1000 records.
    if (first.record_count + second.record_count > data::max_coin_records)
        return MergeRefusal::too_many_records;
    return MergeRefusal::none;
}

void copy_block(data::RecordFile& source, int count, data::RecordFile& target, int offset) {
    const std::vector<std::uint8_t> block = source.read_block(1, count);
    if (!block.empty()) target.write(offset + 1, block);
}

// The master file is flushed last, so this step does not force out a count before the records it
// covers.
void make_durable(data::RecordFile& target, data::FileSystem& fs, data::RecordFile& master) {
    target.flush();
    fs.flush_folder("");
    master.flush();
}

}  // namespace quarvel::collection
