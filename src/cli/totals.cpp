// Totals per series.
#include "cli/totals.h"

#include <limits>

#include "rules/grade_bands.h"
#include "rules/money.h"

namespace quarvel::cli {

// Adds up coin files per series and over all files, keeping the running sums in single precision.
// For each file, add finds or creates the entry of its series, sums the file's records once, then
// applies the same counts and sums to that entry and to the grand total. The two ratio functions
// work on a finished entry and give NaN where they would divide by zero.
FileSums file_sums(const std::vector<data::CoinRecord>& records) {
    FileSums s;
    for (const data::CoinRecord& r : records) {
        s.cost = rules::add_product(s.cost, r.quantity, r.cost);
        s.value = rules::add_product(s.value, r.quantity, r.value);
    }
    return s;
}

SeriesTotals::SeriesTotals() {
    total_.series = "TOTAL";
}

void SeriesTotals::add(const CoinFile& f) {
    const std::string denomination = data::FixedText<20>(f.description.denomination).trimmed();
    const std::string name = data::FixedText<30>(f.description.variety).trimmed();
    const std::string key = f.description.denomination.str() + f.description.variety.str();
    // The map holds an index into series_, not a pointer, since push_back may move the entries.
    // For a known key emplace changes nothing and returns the index stored earlier.
    auto [it, added] = place_.emplace(key, series_.size());
    if (added) series_.push_back(Totals{denomination, name});
    Totals& s = series_[it->second];
    const FileSums sums = file_sums(f.records);
    for (Totals* t : {&s, &total_}) {
        ++t->files;
        t->records += static_cast<long>(f.records.size());
        for (const data::CoinRecord& r : f.records) {
            t->coins += r.quantity;
            if (r.is_blank()) ++t->blank_records;
            const int band = rules::grade_band(rules::grade_value(r.grade.view()));
            // Bands count coins, not records: a record of quantity 3 adds 3. A negative band goes
            // to slot 8, the last.
            t->bands[band < 0 ? 8u : static_cast<std::size_t>(band)] += r.quantity;
        }
        // File by file, as the value report adds its file totals.
        t->cost = rules::add_product(t->cost, 1, sums.cost);
        t->value = rules::add_product(t->value, 1, sums.value);
    }
}

float gain_percent(const Totals& t) {
    if (t.cost == 0) return std::numeric_limits<float>::quiet_NaN();
    return (t.value - t.cost) / t.cost * 100.0f;
}

float average_cost(const Totals& t) {
    if (t.coins == 0) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(static_cast<double>(t.cost) / static_cast<double>(t.coins));
}

}  // namespace quarvel::cli
