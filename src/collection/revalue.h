// Revalue: new values for records, from the rows of a price list or by a percentage of the
// values they hold; what changes, the value report's totals before and after, and the whole
// new contents of each coin file that changes. Nothing here writes: the command line reads
// the collection for it and writes what it plans, all or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/import_match.h"
#include "collection/value_report.h"
#include "data/records.h"
#include "rules/imported_fields.h"

namespace quarvel::collection {

// The grades a row of a price list takes.
struct GradeChoice {
    enum class Kind { any, one, range } kind = Kind::any;
    std::string grade;      // one: the two characters as stored
    int low = 0, high = 0;  // range: from 1 to 70, low <= high
    bool takes(std::string_view stored) const;
};

// A price list's grade cell: empty for any grade, one grade as import reads it ("MS65",
// "65", "5"), or a range of two of them joined by "-" ("60-64", "MS60-MS64").
rules::Imported<GradeChoice> read_grade_choice(std::string_view text);

// One row of a price list, its texts in code page 437.
struct PriceRow {
    long line = 0;
    std::string file;                  // a plain coin-file name; empty: by its description
    std::string denomination, series;  // the description: with an empty file, or checked
                                       // against the file's when given
    std::string date;
    std::string variety;  // empty matches any
    GradeChoice grade;
    float value = 0;
};

// A percentage as written, in ten-thousandths of a percent: -7.5 is -75000.
struct Percent {
    std::int64_t ten_thousandths = 0;
};
// From -100 to 100000 with at most four decimals, such as 10, -7.5 or +2.25.
rules::Imported<Percent> read_percent(std::string_view text);

// A value raised (or lowered) by `p`: its shortest decimal, the one the report rounds, times
// 1 + p/100 worked out exactly, rounded to cents by the value report's rule, then the nearest
// single-precision value. Refused below 0 and above the largest value a record holds.
rules::Imported<float> raised_value(float value, Percent p);

// The coin files a percentage changes: every described one, those named, or those of one
// denomination (and series), texts in code page 437.
struct PercentSelection {
    std::vector<std::string> files;
    std::optional<std::string> denomination, series;
};

// What revalue is told of the collection.
struct RevalueCollection {
    std::vector<data::FileDescription> master;
    // The whole coin file `name` as it is (empty when missing); a failure throws.
    std::function<std::vector<std::uint8_t>(const std::string& name)> read_file;
};

struct ValueChange {
    std::string file;
    int record = 0;  // from 1
    data::CoinRecord before;
    float value = 0;  // the new value
};

// A coin file that changes, as its whole new contents.
struct RevaluedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct RevaluePlan {
    std::vector<ValueChange> changes;      // in master-file order, then record order
    std::vector<RevaluedFile> files;       // each coin file that changes once
    ValueSums before, after;               // the value report's grand totals
    std::vector<ImportProblem> unmatched;  // rows of a price list that match no record
};

// A blank record (Space at its date) is left as it is by both forms: it stands for a coin
// given up, kept only until Sort One File drops it. Anything that refuses the run is added to
// `problems` (with the row's line, or 0 for the whole run); the plan is then not to be written.
RevaluePlan plan_price_list(const RevalueCollection& c, const std::vector<PriceRow>& rows,
                            ImportProblems& problems);
RevaluePlan plan_percent(const RevalueCollection& c, Percent p, const PercentSelection& s,
                         ImportProblems& problems);

}  // namespace quarvel::collection
