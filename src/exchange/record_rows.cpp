// The row formats of the records: CSV and JSON lines.
#include "exchange/record_rows.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

namespace quarvel::exchange {

using collection::ColumnOf;
using collection::ColumnValue;
using collection::record_columns;
using collection::Written;

namespace {

void append_int(std::string& out, long value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

nlohmann::ordered_json json_number(float value) {
    if (!std::isfinite(value)) return nullptr;
    const std::string text = collection::float_text(value);
    if (text.find_first_of(".e") == std::string::npos)
        return std::strtoll(text.c_str(), nullptr, 10);
    return std::strtod(text.c_str(), nullptr);
}

// A text that is not plain ASCII, or needs quotes.
void append_csv_unusual(std::string& out, std::string_view bytes, bool plain) {
    if (plain) {
        rules::append_cp437_as_utf8(out, bytes);
    } else {
        append_csv_field(out, rules::cp437_to_utf8(bytes));
    }
}

// What a byte asks of a CSV field: nothing (printable ASCII), UTF-8 for its glyph, or
// quotes around the field.
enum : unsigned char { as_is = 0, as_utf8 = 1, quoted = 2 };
constexpr std::array<unsigned char, 256> csv_byte_needs = [] {
    std::array<unsigned char, 256> needs{};
    for (std::size_t b = 0; b < needs.size(); ++b)
        needs[b] = b < 0x20 || b >= 0x7F ? as_utf8 : as_is;
    needs[','] = needs['"'] = quoted;
    return needs;
}();

// A text value (code page 437, its padding gone) as a CSV field, appended in place. Bytes
// below 32 show as blanks, so the text never holds a line break, and whether it needs
// quotes shows in the bytes themselves: a comma, a quote, or a blank or control byte in
// front. Kept short, so that the usual text is copied where the row is written.
inline void append_csv_text(std::string& out, std::string_view bytes) {
    unsigned needs =
        bytes.empty() || static_cast<unsigned char>(bytes.front()) > 0x20 ? as_is : quoted;
    for (char c : bytes) needs |= csv_byte_needs[static_cast<unsigned char>(c)];
    if (needs == as_is) {
        out.append(bytes);
    } else {
        append_csv_unusual(out, bytes, (needs & quoted) == 0);
    }
}

void append_csv_value(std::string& out, Written written, const ColumnValue& v) {
    switch (written) {
        case Written::text:
            append_csv_text(out, v.text);
            return;
        case Written::whole:
            append_int(out, v.whole);
            return;
        case Written::number:
        case Written::money:
            collection::append_float_text(out, v.number);
            return;
    }
}

}  // namespace

const std::string& csv_header() {
    static const std::string header = [] {
        std::string h;
        for (const collection::RecordColumn& c : record_columns) {
            if (!h.empty()) h.push_back(',');
            h += c.name;
        }
        return h;
    }();
    return header;
}

std::string field_text(std::string_view bytes) {
    return rules::cp437_to_utf8(collection::unpadded(bytes));
}

void append_csv_field(std::string& out, std::string_view text) {
    // A leading blank marks a blank record; quoting keeps it from tools that trim.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && text.front() == ' ');
    if (!quote) {
        out += text;
        return;
    }
    out.push_back('"');
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

FileColumns::FileColumns(const CoinFile& f) : description(f.description) {
    const data::CoinRecord none;
    std::size_t run = collection::column_count;  // the start of the run being made
    for (std::size_t c = 0; c < collection::column_count; ++c) {
        const collection::RecordColumn& column = record_columns[c];
        if (column.of != ColumnOf::coin_file) {
            run = collection::column_count;
            continue;
        }
        values[c] = column.value(description, 0, none);
        if (column.written == Written::text) utf8[c] = rules::cp437_to_utf8(values[c].text);
        if (run == collection::column_count) {
            run = c;
        } else {
            csv_run[run].push_back(',');
        }
        append_csv_value(csv_run[run], column.written, values[c]);
    }
}

void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr const collection::RecordColumn& column = record_columns[I];
                constexpr bool run_start =
                    I == 0 || record_columns[I - 1].of != ColumnOf::coin_file;
                if constexpr (column.of == ColumnOf::coin_file) {
                    // The rest of the run is in its first column's text.
                    if constexpr (run_start) {
                        if constexpr (I != 0) out.push_back(',');
                        out += f.csv_run[I];
                    }
                } else {
                    if constexpr (I != 0) out.push_back(',');
                    append_csv_value(out, column.written,
                                     column.value(f.description, record_number, r));
                }
            }(),
            ...);
    }
    (std::make_index_sequence<collection::column_count>{});
    out += "\r\n";
}

void append_json_row(std::string& out, const FileColumns& f, int record_number,
                     const data::CoinRecord& r) {
    nlohmann::ordered_json row;
    for_each_cell(f, record_number, r, [&](const Cell& cell) {
        nlohmann::ordered_json& item = row[std::string(cell.column.name)];
        switch (cell.column.written) {
            case Written::text:
                item = std::string(cell.utf8);
                break;
            case Written::whole:
                item = cell.value.whole;
                break;
            case Written::number:
            case Written::money:
                item = json_number(cell.value.number);
                break;
        }
    });
    out += row.dump();
    out.push_back('\n');
}

}  // namespace quarvel::exchange
