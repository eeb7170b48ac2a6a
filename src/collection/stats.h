// The per-series figures of stats and of the spreadsheet's series sheet: counts of files,
// records and coins by grade, and the value report's sums, per series and in all.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "data/records.h"

namespace quarvel::collection {

// One series (a denomination and a series name), or the whole collection.
struct SeriesStats {
    std::string denomination, series;  // code page 437, without padding
    long files = 0, records = 0, blank_records = 0, coins = 0;
    float cost = 0, value = 0;    // the value report's sums, file by file
    std::array<long, 9> bands{};  // AG .. MS, then no grade
};

// Every series in the order first met, and the whole collection as "TOTAL".
class CollectionStats {
  public:
    CollectionStats();
    // One coin file the value report counts, with its records.
    void add(const data::FileDescription& description,
             const std::vector<data::CoinRecord>& records);
    const std::vector<SeriesStats>& series() const { return series_; }
    const SeriesStats& total() const { return total_; }

  private:
    std::vector<SeriesStats> series_;
    std::map<std::string, std::size_t> place_;
    SeriesStats total_;
};

// The gain in percent of the cost, and the average cost of a coin; not finite where there
// is no cost or no coin.
float gain_percent(const SeriesStats& s);
float average_cost(const SeriesStats& s);

}  // namespace quarvel::collection
