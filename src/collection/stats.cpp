// The per-series counts and sums, over the value report's rule.
#include "collection/stats.h"

#include <limits>

#include "collection/value_report.h"
#include "rules/grade_bands.h"

namespace quarvel::collection {

CollectionStats::CollectionStats() {
    total_.series = "TOTAL";
}

void CollectionStats::add(const data::FileDescription& description,
                          const std::vector<data::CoinRecord>& records) {
    const std::string denomination = description.denomination.trimmed();
    const std::string name = description.variety.trimmed();
    const std::string key = description.denomination.str() + description.variety.str();
    auto [it, added] = place_.emplace(key, series_.size());
    if (added) series_.push_back(SeriesStats{denomination, name});
    SeriesStats& s = series_[it->second];
    const ValueSums sums = sum_records(records);
    for (SeriesStats* t : {&s, &total_}) {
        ++t->files;
        t->records += static_cast<long>(records.size());
        for (const data::CoinRecord& r : records) {
            t->coins += r.quantity;
            if (r.is_blank()) ++t->blank_records;
            const int band = rules::grade_band(rules::grade_value(r.grade.view()));
            t->bands[band < 0 ? 8u : static_cast<std::size_t>(band)] += r.quantity;
        }
        // File by file, as the value report adds its file totals.
        ValueSums running{t->cost, t->value};
        add_file(running, sums);
        t->cost = running.cost;
        t->value = running.value;
    }
}

float gain_percent(const SeriesStats& s) {
    if (s.cost == 0) return std::numeric_limits<float>::quiet_NaN();
    return (s.value - s.cost) / s.cost * 100.0f;
}

float average_cost(const SeriesStats& s) {
    if (s.coins == 0) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(static_cast<double>(s.cost) / static_cast<double>(s.coins));
}

}  // namespace quarvel::collection
