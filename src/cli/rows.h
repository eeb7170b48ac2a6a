// One coin record as a row of the open formats: CSV (RFC 4180) and JSON lines, with the
// same columns and keys, numbers as numbers.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

namespace quarvel::cli {

inline constexpr std::string_view csv_header =
    "file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,"
    "quantity,value,cost";

// The shortest text that reads back to the same single-precision value; empty when the
// value is not finite.
std::string float_text(float value);
// The double nearest that shortest text (12345.67 for the float nearest it, not the float's
// own 12345.669921875), for the formats that hold doubles, so they show what the CSV shows.
// A value that is not finite stays as it is.
double decimal_double(float value);
// A text field as UTF-8 without its trailing padding blanks.
std::string field_text(std::string_view bytes);
// The grade as exported: both characters, or empty when both are blanks.
std::string grade_text(const data::FixedText<2>& grade);

// The columns a file's rows share, made once per file.
struct FileColumns {
    explicit FileColumns(const CoinFile& f);
    std::string csv_prefix;  // file .. first_year, each followed by a comma
    std::string file, denomination, series, first_year;
    float face_value;
};

// Appends one CSV row (with its line end, CRLF as RFC 4180 has it).
void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r);
// Appends one JSON object and a newline.
void append_json_row(std::string& out, const FileColumns& f, int record_number,
                     const data::CoinRecord& r);
// Appends a CSV field, quoted only where it needs to be.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace quarvel::cli
