// The per-series totals of stats and of the spreadsheet's series sheet, and a file's sums for
// export: the collection's totals over the command line's coin files.
#pragma once

#include <vector>

#include "cli/command.h"
#include "collection/totals.h"

namespace quarvel::cli {

using collection::average_cost;
using collection::gain_percent;
using collection::Totals;
using FileSums = collection::Sums;

inline FileSums file_sums(const std::vector<data::CoinRecord>& records) {
    return collection::sum_records(records);
}

// Totals per series, fed one coin file at a time as the command line reads them.
class SeriesTotals : public collection::SeriesTotals {
  public:
    void add(const CoinFile& f) { collection::SeriesTotals::add(f.description, f.records); }
};

}  // namespace quarvel::cli
