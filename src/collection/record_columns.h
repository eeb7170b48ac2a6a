// The columns of a coin record in the open formats, each one once: its name, whose field it
// is, how it is written, its type in SQL and in the spreadsheet, and how import reads it.
// CSV, JSON lines, the spreadsheet, the database and import's header are all made from this
// table, so a column is added here, with its value and its reading, and every format has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "collection/import_match.h"
#include "data/records.h"

namespace quarvel::collection {

// Whose field a column is: the coin file's description, the same on each of its rows (and a
// column of the database's coin_files), or the record (a column of its coins).
enum class ColumnOf { coin_file, record };

// How a column is written.
enum class Written {
    text,    // a string: UTF-8 in the open formats, a text cell in the spreadsheet
    whole,   // a whole number
    number,  // single precision as its shortest decimal; empty, null or no cell when not finite
    money,   // the same, shown to the cent in the spreadsheet
};

// How import reads a column of its CSV.
enum class ImportRead {
    passed_over,  // the export's own numbering and names: taken in a header, never read
    file,         // the coin file a row goes to, which import checks itself
    text,         // code page 437 text of at most `width` bytes
    grade,        // a text at any width, as rules::read_imported_grade reads it
    quantity,     // rules::read_imported_quantity
    real,         // rules::read_imported_real
};

// A column's value in one row.
struct ColumnValue {
    std::string_view text;  // code page 437, without the padding the formats leave out
    long whole = 0;
    float number = 0;
};

// What import reads a row into, and one field as it read it.
struct ImportedRow {
    data::CoinRecord record;
    RowDescription description;
};
struct ImportedField {
    std::string text;  // code page 437
    long whole = 0;
    float number = 0;
    std::string_view as_written;  // the CSV's field
};

struct RecordColumn {
    std::string_view name;  // the CSV header's, the JSON key, the SQL and spreadsheet column
    ColumnOf of;
    Written written;
    std::string_view sql_type;  // in the database's CREATE TABLE
    std::size_t sheet_width;    // characters the spreadsheet column shows; 0 for its default
    bool in_holdings;           // a column of the database's holdings view
    ImportRead read;
    std::size_t width;  // for ImportRead::text
    ColumnValue (*value)(const data::FileDescription& file, int number,
                         const data::CoinRecord& record);
    // Puts what import read into the row; nullptr for a column import passes over.
    void (*take)(ImportedRow& row, ImportedField&& field);
};

inline constexpr std::size_t column_count = 13;
extern const std::array<RecordColumn, column_count> record_columns;

// Whether import's header must name the column: every column import reads, but with --into
// the coin file and its description come from the file named there.
bool needed_in_header(const RecordColumn& column, bool into);

// A text field without its padding: the trailing blanks, and the control bytes shown as
// blanks.
std::string_view unpadded(std::string_view bytes);

// The shortest text that reads back to the same single-precision value, appended; nothing
// when the value is not finite.
void append_float_text(std::string& out, float value);
std::string float_text(float value);
// The double nearest that shortest text (12345.67 for the float nearest it, not the float's
// own 12345.669921875), for the formats that hold doubles, so they show what the CSV shows.
// A value that is not finite stays as it is.
double decimal_double(float value);

}  // namespace quarvel::collection
