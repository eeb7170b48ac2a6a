// One coin file of the collection as the master file describes it, with its records: what the
// open formats are written from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/records.h"

namespace quarvel::exchange {

struct CoinFile {
    int master_record = 0;  // from 1
    data::FileDescription description;
    std::string name;                       // the file name without its padding
    std::vector<data::CoinRecord> records;  // records 1 to the record count
};

// Records 1 to the record count of `d` in the folder `dir`, in one read; a missing file reads
// as zero records, as the program reads it, and is not created.
std::vector<data::CoinRecord> read_coin_records(data::FileSystem& fs, const std::string& dir,
                                                const data::FileDescription& d);

// The coin files `master` describes (or those named in `only`), with their records, in
// master-file order. A name that is not a plain coin-file name is left out and listed in
// `refused`. The caller holds what keeps the collection still while it is read.
struct CoinFiles {
    std::vector<CoinFile> files;
    std::vector<std::string> refused;
};
CoinFiles read_coin_files(data::FileSystem& fs, const std::string& dir,
                          const std::vector<data::FileDescription>& master,
                          const std::vector<std::string>& only = {});
// A line for each name of `refused`: "left out "NAME": a description names it, but ...".
std::vector<std::string> left_out(const std::vector<std::string>& refused);

// The longest file the program reads: a longer one is damage that check reports.
inline constexpr std::uint64_t longest_file = 2147483647;
// The refusal (65) of a file of the collection longer than that.
data::Error too_long(const std::string& name);
// True for a regular file, false for a missing one; a link (dangling or not), a folder or a
// device is Error 75: never followed, nor replaced by a file of the command's own.
bool regular_or_missing(data::FileSystem& fs, const std::string& path);
// The whole file `name` of the collection in `dir`, read with its 64-bit length; empty when
// missing, and too_long() past longest_file.
std::vector<std::uint8_t> read_collection_file(data::FileSystem& fs, const std::string& dir,
                                               const std::string& name);

}  // namespace quarvel::exchange
