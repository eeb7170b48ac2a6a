// What revalue is asked, read and checked in full before the collection is touched: a price
// list (CSV) whose header and every row are checked, or a percentage with the coin files it
// changes; the collection as the plan is made on it, and the words for what it finds.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "collection/revalue.h"
#include "data/file_system.h"
#include "data/records.h"

namespace quarvel::exchange {

// What revalue is asked, as typed.
struct RevalueRequest {
    std::string input;                   // a price list (CSV), or "-" for standard input
    std::optional<std::string> percent;  // --percent P
    std::vector<std::string> files;      // --file F ...
    std::optional<std::string> denomination, series;
};

// The request read: the percentage and what it changes (texts in code page 437), or the rows
// of a price list. A row with a problem is left out of `rows` and listed in `problems`; any
// problem refuses the run.
struct Revaluation {
    std::optional<collection::Percent> percent;
    collection::PercentSelection chosen;
    std::vector<collection::PriceRow> rows;
    collection::ImportProblems problems;
    bool whole = true;  // false: the price list could not be read to its end
};

// Reads `r`, the price list through `fs` or from `standard_input` for "-". A request that
// does not make sense, or a text of it that code page 437 cannot hold, is a data::Error of
// exit status 2 (usage); a price list that cannot be read, one of 74 naming it.
Revaluation read_revaluation(const RevalueRequest& r, data::FileSystem& fs,
                             std::istream* standard_input);

// The plan of `r` on `c`; what refuses it is added to r.problems.
collection::RevaluePlan plan_revaluation(const collection::RevalueCollection& c, Revaluation& r);

// The collection in `dir` as revalue reads it: the master file held to the length the
// program reads, then read through `read_master`, and each coin file on demand. A
// description that names no plain coin-file name (a path, a drive) is damage that check
// reports: reading it is refused with exit status 65, never followed.
collection::RevalueCollection revalue_collection(
    data::FileSystem& fs, const std::string& dir,
    const std::function<std::vector<data::FileDescription>()>& read_master);

// Each change of `plan` on `out`, "000005A1 #12 1942-D JEFFERSON 45: 1.00 -> 1.10" (the
// record's fields as far as they are not blank), then the value report's total before and
// after.
void list_changes(std::ostream& out, const collection::RevaluePlan& plan);

// Every changed coin file of `plan` in the collection folder `dir`, or none: one change of
// the collection through its journal, so a crash, a kill or a power cut part way leaves it to
// the next writer to finish or take back. A failure that leaves the change recorded says so
// through `note` before it is thrown.
void write_revaluation(data::FileSystem& fs, const std::string& dir,
                       const collection::RevaluePlan& plan,
                       const std::function<void(const std::string&)>& note);

// The problems of `source` on `err` ("prices.csv:4: column grade: ..."), each one of the
// whole run and the closing count through `note`; and the rows that matched nothing.
void report_problems(std::ostream& err, const std::string& source,
                     const collection::ImportProblems& problems,
                     const std::function<void(const std::string&)>& note);
void report_unmatched(std::ostream& err, const std::string& source,
                      const collection::RevaluePlan& plan);

}  // namespace quarvel::exchange
