// The value report's rule, which the Report Value screens draw and the command line's stats,
// spreadsheet and database take: which coin files count, which get a line, the sums in
// single precision, and money rounded to two decimals.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/records.h"
#include "rules/decimal_digits.h"

namespace quarvel::collection {

// What one coin file cost and is worth, or several added file by file.
struct ValueSums {
    float cost = 0, value = 0;
};

// What a sum that is no longer finite does: the screens stop with an overflow (error 6)
// before it is shown; the command line carries it on and prints it as it is.
enum class Overflow { carry, fail };

// Every description that names a coin file counts, blank records and all.
inline bool counts_in_value_report(const data::FileDescription& d) {
    return !d.names_no_file();
}
// A file worth nothing gets no line of its own; its cost still adds to the totals.
inline bool has_value_line(const ValueSums& file) {
    return file.value > 0.0f;
}

// Quantity x cost and quantity x value of each record, in single precision after every
// record.
ValueSums sum_records(const std::vector<data::CoinRecord>& records,
                      Overflow overflow = Overflow::carry);
// The same over a block of whole records as the file holds them, reading only the numbers.
ValueSums sum_record_bytes(std::span<const std::uint8_t> block,
                           Overflow overflow = Overflow::carry);
// A file's sums added to a grand total, in single precision, as the report adds them.
void add_file(ValueSums& grand, const ValueSums& file, Overflow overflow = Overflow::carry);

// Money with two decimals ("2.68"), as the report prints it: a half rounded away from zero
// on the shortest decimal that reads back as the value, so 2.675 and 1.005 stored in single
// precision (just below) show as 2.68 and 1.01. A finite value; a front end shows the others
// and a figure too wide for its place in its own way.
std::string money_text(double value);
// The same rounding of a decimal given by its digits (at least one; "0" for zero) and sign:
// what an amount worked out exactly in decimal, such as a value raised by a percentage, shows.
std::string money_text(const rules::Digits& magnitude, bool negative);
// That figure as a number, for the open formats: the double its text reads as. Not finite
// stays as it is.
double money_figure(double value);

}  // namespace quarvel::collection
