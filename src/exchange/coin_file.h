// One coin file of the collection as the master file describes it, with its records: what the
// open formats are written from.
#pragma once

#include <string>
#include <vector>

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

}  // namespace quarvel::exchange
