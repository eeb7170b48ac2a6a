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
#include <utility>

#include "collection/import_match.h"
#include "data/records.h"
#include "rules/grade_bands.h"
#include "rules/stored_fields.h"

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

// A text field without its padding: the trailing blanks, and the control bytes shown as
// blanks.
constexpr std::string_view unpadded(std::string_view bytes) {
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= 0x20)
        bytes.remove_suffix(1);
    return bytes;
}

namespace column_values {

constexpr ColumnValue text(std::string_view bytes) {
    ColumnValue v;
    v.text = bytes;
    return v;
}
constexpr ColumnValue whole(long n) {
    ColumnValue v;
    v.whole = n;
    return v;
}
constexpr ColumnValue number(float n) {
    ColumnValue v;
    v.number = n;
    return v;
}
// The grade keeps both its characters ("7 " is not "7"), and two blanks are no grade.
inline std::string_view grade_of(const data::CoinRecord& r) {
    const std::string_view g = r.grade.view();
    return g == "  " ? std::string_view{} : g;
}

}  // namespace column_values

// In the order of the CSV's columns, which every format keeps. The table is seen whole where
// it is used, so a writer that walks it column by column compiles to the code it would be
// written out by hand.
inline constexpr std::array<RecordColumn, 13> record_columns = {{
    {"file", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 0, true, ImportRead::file, 0,
     [](const data::FileDescription& f, int, const data::CoinRecord&) {
         return column_values::text(unpadded(f.file_name.view()));
     },
     nullptr},
    {"denomination", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 22, true,
     ImportRead::text, rules::denomination_width,
     [](const data::FileDescription& f, int, const data::CoinRecord&) {
         return column_values::text(unpadded(f.denomination.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.description.denomination = std::move(f.text); }},
    {"series", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 22, true, ImportRead::text,
     rules::series_width,
     [](const data::FileDescription& f, int, const data::CoinRecord&) {
         return column_values::text(unpadded(f.variety.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.description.series = std::move(f.text); }},
    {"face_value", ColumnOf::coin_file, Written::number, "REAL", 0, true, ImportRead::real, 0,
     [](const data::FileDescription& f, int, const data::CoinRecord&) {
         return column_values::number(f.face_value);
     },
     [](ImportedRow& row, ImportedField&& f) {
         row.description.face_value = f.number;
         // A new file's name is made from the face value as the row writes it.
         row.description.face_value_text = std::string(f.as_written);
     }},
    // The holdings view has never shown it; queries and dumps of it stay as they were.
    {"first_year", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 0, false, ImportRead::text,
     rules::first_year_width,
     [](const data::FileDescription& f, int, const data::CoinRecord&) {
         return column_values::text(unpadded(f.first_year.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.description.first_year = std::move(f.text); }},
    {"record", ColumnOf::record, Written::whole, "INTEGER NOT NULL", 0, true,
     ImportRead::passed_over, 0,
     [](const data::FileDescription&, int n, const data::CoinRecord&) {
         return column_values::whole(n);
     },
     nullptr},
    {"date", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true, ImportRead::text,
     rules::date_width,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::text(unpadded(r.date.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.date.assign(f.text); }},
    {"variety", ColumnOf::record, Written::text, "TEXT NOT NULL", 22, true, ImportRead::text,
     rules::variety_width,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::text(unpadded(r.variety.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.variety.assign(f.text); }},
    {"grade", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true, ImportRead::grade, 0,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::text(column_values::grade_of(r));
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.grade.assign(f.text); }},
    {"grade_name", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true,
     ImportRead::passed_over, 0,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::text(rules::grade_band_name(rules::grade_value(r.grade.view())));
     },
     nullptr},
    {"quantity", ColumnOf::record, Written::whole, "INTEGER NOT NULL", 0, true,
     ImportRead::quantity, 0,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::whole(r.quantity);
     },
     [](ImportedRow& row, ImportedField&& f) {
         row.record.quantity = static_cast<std::int16_t>(f.whole);
     }},
    {"value", ColumnOf::record, Written::money, "REAL", 0, true, ImportRead::real, 0,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::number(r.value);
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.value = f.number; }},
    {"cost", ColumnOf::record, Written::money, "REAL", 0, true, ImportRead::real, 0,
     [](const data::FileDescription&, int, const data::CoinRecord& r) {
         return column_values::number(r.cost);
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.cost = f.number; }},
}};
inline constexpr std::size_t column_count = record_columns.size();

// Whether import's header must name the column: every column import reads, but with --into
// the coin file and its description come from the file named there.
constexpr bool needed_in_header(const RecordColumn& column, bool into) {
    if (column.read == ImportRead::passed_over) return false;
    return column.of == ColumnOf::record || !into;
}

// The shortest text that reads back to the same single-precision value, appended; nothing
// when the value is not finite.
void append_float_text(std::string& out, float value);
std::string float_text(float value);
// The double nearest that shortest text (12345.67 for the float nearest it, not the float's
// own 12345.669921875), for the formats that hold doubles, so they show what the CSV shows.
// A value that is not finite stays as it is.
double decimal_double(float value);

}  // namespace quarvel::collection
