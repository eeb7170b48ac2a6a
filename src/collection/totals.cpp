// The money totals, one sum for the value report, stats, export and the spreadsheet.
#include "collection/totals.h"

#include <cmath>
#include <limits>

#include "data/failure.h"
#include "rules/grade_bands.h"
#include "rules/money.h"

namespace quarvel::collection {
namespace {

// Sums cost and value over records, files and series, with one helper doing every addition and
// deciding what a non-finite result does. With Overflow::fail it throws at the first such sum, so
// no later record is added; with carry the infinity or NaN runs on into the totals. SeriesTotals
// builds on the same sums, in carry mode, and keeps one entry per series beside the grand total.
float add(float running, std::int16_t quantity, float price, Overflow overflow) {
    const float sum = rules::add_product(running, quantity, price);
    if (overflow == Overflow::fail && !std::isfinite(sum))
        throw data::Failure{data::error::overflow};
    return sum;
}

}  // namespace

Sums sum_records(const std::vector<data::CoinRecord>& records, Overflow overflow) {
    Sums s;
    for (const data::CoinRecord& r : records) {
        s.cost = add(s.cost, r.quantity, r.cost, overflow);
        s.value = add(s.value, r.quantity, r.value, overflow);
    }
    return s;
}

Sums sum_record_bytes(std::span<const std::uint8_t> block, Overflow overflow) {
    Sums s;
    // Steps through whole records only; leftover bytes shorter than a record are ignored, and an
    // empty block gives zero sums.
    for (std::size_t off = 0; off + data::coin_record_size <= block.size();
         off += data::coin_record_size) {
        const data::CoinAmounts a =
            data::coin_amounts(std::span<const std::uint8_t, data::coin_record_size>(
                block.data() + off, data::coin_record_size));
        s.cost = add(s.cost, a.quantity, a.cost, overflow);
        s.value = add(s.value, a.quantity, a.value, overflow);
    }
    return s;
}

void add_file(Sums& grand, const Sums& file, Overflow overflow) {
    // Quantity 1 turns the product into a plain addition, so file totals pass through the same
    // rounding and overflow check as records.
    grand.cost = add(grand.cost, 1, file.cost, overflow);
    grand.value = add(grand.value, 1, file.value, overflow);
}

SeriesTotals::SeriesTotals() {
    total_.series = "TOTAL";
}

void SeriesTotals::add(const data::FileDescription& description,
                       const std::vector<data::CoinRecord>& records) {
    const std::string denomination = description.denomination.trimmed();
    const std::string name = description.variety.trimmed();
    // The key joins both texts, so the same series name under two denominations makes two entries.
    const std::string key = description.denomination.str() + description.variety.str();
    auto [it, added] = place_.emplace(key, series_.size());
    if (added) series_.push_back(Totals{denomination, name});
    // Taken only after the push_back above, which may move the entries and would leave an earlier
    // reference dangling.
    Totals& s = series_[it->second];
    const Sums sums = sum_records(records);
    for (Totals* t : {&s, &total_}) {
        ++t->files;
        t->records += static_cast<long>(records.size());
        for (const data::CoinRecord& r : records) {
            t->coins += r.quantity;
            if (r.is_blank()) ++t->blank_records;
            const int band = rules::grade_band(rules::grade_value(r.grade.view()));
            t->bands[band < 0 ? 8u : static_cast<std::size_t>(band)] += r.quantity;
        }
        // File by file, as the value report adds its file totals.
        Sums running{t->cost, t->value};
        // Adding the file's sum, not its records again, matters in single precision: 16777216 + 1
        // stays 16777216, so small amounts added singly to a large total could vanish.
        add_file(running, sums);
        t->cost = running.cost;
        t->value = running.value;
    }
}

float gain_percent(const Totals& t) {
    // A cost of 200 and a value of 250 give 25. Without a cost there is no percentage, and NaN
    // keeps that apart from a true gain of 0.
    if (t.cost == 0) return std::numeric_limits<float>::quiet_NaN();
    return (t.value - t.cost) / t.cost * 100.0f;
}

float average_cost(const Totals& t) {
    if (t.coins == 0) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(static_cast<double>(t.cost) / static_cast<double>(t.coins));
}

}  // namespace quarvel::collection
