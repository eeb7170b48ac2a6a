// The per-series totals of stats and of the spreadsheet's series sheet: counts, and the value
// report's single-precision sums of cost and value, blank records included as it counts them.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"

namespace quarvel::cli {

struct Totals {
    std::string denomination, series;  // code page 437, without padding
    long files = 0, records = 0, blank_records = 0, coins = 0;
    float cost = 0, value = 0;
    std::array<long, 9> bands{};  // AG .. MS, then no grade
};

// The value report's sums of one file: quantity x price, record by record.
struct FileSums {
    float cost = 0, value = 0;
};
FileSums file_sums(const std::vector<data::CoinRecord>& records);

// Totals per series (one per denomination and series, in the order first met) and in all.
class SeriesTotals {
  public:
    SeriesTotals();
    void add(const CoinFile& f);
    const std::vector<Totals>& series() const { return series_; }
    const Totals& total() const { return total_; }

  private:
    std::vector<Totals> series_;
    std::map<std::string, std::size_t> place_;
    Totals total_;
};

// The gain in percent of the cost, and the average cost of a coin; not finite where there
// is no cost or no coin.
float gain_percent(const Totals& t);
float average_cost(const Totals& t);

}  // namespace quarvel::cli
