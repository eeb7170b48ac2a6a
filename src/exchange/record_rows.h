// One coin record as a row of the open formats: CSV (RFC 4180) and JSON lines, with the
// columns of collection::record_columns as their columns and keys, numbers as numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "collection/record_columns.h"
#include "data/records.h"
#include "exchange/coin_file.h"
#include "rules/cp437_text.h"

namespace quarvel::exchange {

// The columns' names, comma-separated, without a line end.
const std::string& csv_header();

// A text field as UTF-8 without its trailing padding blanks.
std::string field_text(std::string_view bytes);

// The columns a file's rows share, made once per file: their values, each text as UTF-8 and
// the CSV text of each run of them.
struct FileColumns {
    explicit FileColumns(const CoinFile& f);
    const data::FileDescription& description;
    // Set for the columns of ColumnOf::coin_file.
    std::array<collection::ColumnValue, collection::column_count> values{};
    std::array<std::string, collection::column_count> utf8;
    // Where a run of the file's columns starts: their CSV fields joined by commas.
    std::array<std::string, collection::column_count> csv_run;
};

// One column of one row.
struct Cell {
    const collection::RecordColumn& column;
    std::size_t index;  // in record_columns
    const collection::ColumnValue& value;
    std::string_view utf8;  // the text of a text column
};

// Each column of a row in the table's order. The walk is unrolled at compile time, each
// column's value read inline.
template <class Visit>
void for_each_cell(const FileColumns& f, int number, const data::CoinRecord& r, Visit&& visit) {
    std::string utf8;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr const collection::RecordColumn& column = collection::record_columns[I];
                if constexpr (column.of == collection::ColumnOf::coin_file) {
                    visit(Cell{column, I, f.values[I], f.utf8[I]});
                } else if constexpr (column.written == collection::Written::text) {
                    const collection::ColumnValue value = column.value(f.description, number, r);
                    utf8.clear();
                    rules::append_cp437_as_utf8(utf8, value.text);
                    visit(Cell{column, I, value, utf8});
                } else {
                    const collection::ColumnValue value = column.value(f.description, number, r);
                    visit(Cell{column, I, value, {}});
                }
            }(),
            ...);
    }
    (std::make_index_sequence<collection::column_count>{});
}

// Appends one CSV row (with its line end, CRLF as RFC 4180 has it).
void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r);
// Appends one JSON object and a newline.
void append_json_row(std::string& out, const FileColumns& f, int record_number,
                     const data::CoinRecord& r);
// Appends a CSV field, quoted only where it needs to be.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace quarvel::exchange
