// Row formats of export and search.
#include "cli/rows.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace quarvel::cli {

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

// A text value (code page 437, its padding gone) as a CSV field, appended in place. Bytes
// below 32 show as blanks, so the text never holds a line break, and whether it needs
// quotes shows in the bytes themselves.
void append_csv_text(std::string& out, std::string_view bytes) {
    bool plain = bytes.empty() || static_cast<unsigned char>(bytes.front()) > 0x20;
    bool ascii = true;
    for (char c : bytes) {
        plain = plain && c != ',' && c != '"';
        ascii = ascii && static_cast<unsigned char>(c) - 0x20u < 0x5Fu;
    }
    if (plain && ascii) {
        out.append(bytes);
    } else if (plain) {
        append_cp437_as_utf8(out, bytes);
    } else {
        append_csv_field(out, cp437_to_utf8(bytes));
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
    return cp437_to_utf8(collection::unpadded(bytes));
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
    for (std::size_t c = 0; c < collection::column_count; ++c) {
        const collection::RecordColumn& column = record_columns[c];
        if (column.of != ColumnOf::coin_file) continue;
        values[c] = column.value(description, 0, none);
        if (column.written == Written::text) utf8[c] = cp437_to_utf8(values[c].text);
        append_csv_value(csv[c], column.written, values[c]);
    }
}

void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r) {
    for (std::size_t c = 0; c < collection::column_count; ++c) {
        const collection::RecordColumn& column = record_columns[c];
        if (c != 0) out.push_back(',');
        if (column.of == ColumnOf::coin_file) {
            out += f.csv[c];
        } else {
            append_csv_value(out, column.written, column.value(f.description, record_number, r));
        }
    }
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

}  // namespace quarvel::cli
