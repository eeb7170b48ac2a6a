// The money totals both front ends show: a file's cost and value summed record by record,
// file totals added file by file, and the per-series counts of stats and the spreadsheet.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "data/records.h"

namespace quarvel::collection {

// The sums of one file, or of several added file by file.
struct Sums {
    float cost = 0, value = 0;
};

// What a total that is no longer finite does: the screens stop with an overflow (error 6)
// before it is shown; the command line carries it on and prints it as it is.
enum class Overflow { carry, fail };

// Quantity x cost and quantity x value of each record, in single precision after every
// record.
Sums sum_records(const std::vector<data::CoinRecord>& records, Overflow overflow = Overflow::carry);
// The same over a block of whole records as the file holds them, reading only the numbers.
Sums sum_record_bytes(std::span<const std::uint8_t> block, Overflow overflow = Overflow::carry);
// A file's sums added to a grand total, as the value report adds them.
void add_file(Sums& grand, const Sums& file, Overflow overflow = Overflow::carry);

struct Totals {
    std::string denomination, series;  // code page 437, without padding
    long files = 0, records = 0, blank_records = 0, coins = 0;
    float cost = 0, value = 0;
    std::array<long, 9> bands{};  // AG .. MS, then no grade
};

// Totals per series (one per denomination and series, in the order first met) and in all.
class SeriesTotals {
  public:
    SeriesTotals();
    void add(const data::FileDescription& description,
             const std::vector<data::CoinRecord>& records);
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

}  // namespace quarvel::collection
