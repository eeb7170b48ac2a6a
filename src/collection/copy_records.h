// Copying records into a new coin file: part of one file (Create New File) or two files one
// after the other (Merge Two Files), and the flush order both end with.
#pragma once

#include <cstdint>
#include <functional>

#include "data/file_system.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::collection {

// Records `first` to `last` of `source` written as records 1, 2, ... of `target`; without
// `holdings` the grade, quantity, value and cost are cleared, the texts kept. `each` sees
// every record as written.
void copy_range(data::RecordFile& source, int first, int last, data::RecordFile& target,
                bool holdings, const std::function<void(const data::CoinRecord&)>& each);

// The first record of a new file that copies nothing: all zero but its date, the first year.
data::CoinRecord first_record(std::string_view first_year);

// Why two files cannot be merged, checked before anything is written.
enum class MergeRefusal { none, count_below_0, too_many_records };
MergeRefusal merge_refusal(const data::FileDescription& first, const data::FileDescription& second);

// Records 1 to `count` of `source` written after the first `offset` records of `target`,
// byte for byte, in one read and one write.
void copy_block(data::RecordFile& source, int count, data::RecordFile& target, int offset);

// The end of every new file: its records, then its folder entry, then the description that
// counts them.
void make_durable(data::RecordFile& target, data::FileSystem& fs, data::RecordFile& master);

}  // namespace quarvel::collection
