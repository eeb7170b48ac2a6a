// The rows of a diff of two collection states as the open formats give them: one CSV row or
// JSON object per row of the diff engine, the same columns and keys for diff and backups.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_diff.h"

namespace quarvel::exchange {

inline constexpr std::string_view diff_csv_header =
    "change,file,description,record,date,variety,grade,quantity,cost,value,field,before,after,"
    "records,added,removed,changed,blanked";

// The rows as CSV with the header, each line ended by CRLF; as JSON lines, an object a row.
void write_diff_csv(std::ostream& os, const std::vector<collection::DiffRow>& rows);
void write_diff_json(std::ostream& os, const std::vector<collection::DiffRow>& rows);

// Appends the row's fields, comma-separated, without a line end.
void append_diff_csv(std::string& out, const collection::DiffRow& row);
// The row as the members of a JSON object, without its braces: those its kind has, numbers
// as numbers (an amount that is not finite as null).
std::string diff_json_members(const collection::DiffRow& row);
// A JSON string of UTF-8 text; bytes that are not UTF-8 (a path's) are replaced, never
// refused.
std::string json_text(std::string_view utf8);
// An amount as the diff engine writes it ("45.00", "NAN") as a JSON number, or null.
std::string json_amount_of(std::string_view amount);

}  // namespace quarvel::exchange
