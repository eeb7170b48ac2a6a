// Row formats of export and search.
#include "cli/rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/domain.h"

namespace quarvel::cli {

std::string float_text(float value) {
    if (!std::isfinite(value)) return {};
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

namespace {

void append_float(std::string& out, float value) {
    if (!std::isfinite(value)) return;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void append_int(std::string& out, long value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

nlohmann::ordered_json json_number(float value) {
    if (!std::isfinite(value)) return nullptr;
    const std::string text = float_text(value);
    if (text.find_first_of(".e") == std::string::npos)
        return std::strtoll(text.c_str(), nullptr, 10);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::string field_text(std::string_view bytes) {
    std::string text = cp437_to_utf8(bytes);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string grade_text(const data::FixedText<2>& grade) {
    // Zero bytes (a record past the end of its file) show as blanks, and blanks are no grade.
    if (static_cast<unsigned char>(grade[0]) <= ' ' && static_cast<unsigned char>(grade[1]) <= ' ')
        return {};
    return cp437_to_utf8(grade.view());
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

FileColumns::FileColumns(const CoinFile& f)
    : file(field_text(f.description.file_name.view())),
      denomination(field_text(f.description.denomination.view())),
      series(field_text(f.description.variety.view())),
      first_year(field_text(f.description.first_year.view())),
      face_value(f.description.face_value) {
    for (const std::string* s : {&file, &denomination, &series}) {
        append_csv_field(csv_prefix, *s);
        csv_prefix.push_back(',');
    }
    append_float(csv_prefix, face_value);
    csv_prefix.push_back(',');
    append_csv_field(csv_prefix, first_year);
    csv_prefix.push_back(',');
}

namespace {

// A text field of a record straight into the row, as field_text and append_csv_field
// would give it, without a string of its own: export writes three of them a record.
void append_record_text(std::string& out, std::string_view bytes) {
    std::size_t n = bytes.size();
    // Trailing padding, and what shows as blanks (bytes below 32), is dropped.
    while (n > 0 && static_cast<unsigned char>(bytes[n - 1]) <= ' ') --n;
    bool quote = n > 0 && static_cast<unsigned char>(bytes[0]) <= ' ';
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == ',' || b == '"') quote = true;
        if (b < ' ' || b >= 0x7F) plain = false;
    }
    if (plain && !quote) {
        out.append(bytes.data(), n);
        return;
    }
    append_csv_field(out, cp437_to_utf8(bytes.substr(0, n)));
}

}  // namespace

namespace {

// The length of a text field without its padding when it goes into a row as it stands:
// printable ASCII, no comma or quote, not beginning with a blank; -1 otherwise.
int plain_length(std::string_view bytes) {
    std::size_t n = bytes.size();
    while (n > 0 && static_cast<unsigned char>(bytes[n - 1]) <= ' ') --n;
    if (n > 0 && bytes[0] == ' ') return -1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < ' ' || b >= 0x7F || b == ',' || b == '"') return -1;
    }
    return static_cast<int>(n);
}

}  // namespace

void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r) {
    out += f.csv_prefix;
    const int date = plain_length(r.date.view());
    const int variety = plain_length(r.variety.view());
    const auto g0 = static_cast<unsigned char>(r.grade[0]);
    const auto g1 = static_cast<unsigned char>(r.grade[1]);
    const bool plain_grade = g0 > ' ' && g0 < 0x7F && g1 >= ' ' && g1 < 0x7F && g0 != ',' &&
                             g0 != '"' && g1 != ',' && g1 != '"';
    if (date < 0 || variety < 0 || !plain_grade) {
        append_int(out, record_number);
        out.push_back(',');
        append_record_text(out, r.date.view());
        out.push_back(',');
        append_record_text(out, r.variety.view());
        out.push_back(',');
        append_csv_field(out, grade_text(r.grade));
    } else {
        // The common row, built in place: a million of them make a large export.
        char line[64];
        char* p = std::to_chars(line, line + 8, record_number).ptr;
        *p++ = ',';
        p = std::copy_n(r.date.bytes.data(), date, p);
        *p++ = ',';
        p = std::copy_n(r.variety.bytes.data(), variety, p);
        *p++ = ',';
        *p++ = static_cast<char>(g0);
        *p++ = static_cast<char>(g1);
        out.append(line, p);
    }
    out.push_back(',');
    out += grade_band_name(grade_value(r.grade));
    out.push_back(',');
    char numbers[64];
    char* p = std::to_chars(numbers, numbers + 8, static_cast<int>(r.quantity)).ptr;
    *p++ = ',';
    if (std::isfinite(r.value)) p = std::to_chars(p, numbers + 32, r.value).ptr;
    *p++ = ',';
    if (std::isfinite(r.cost)) p = std::to_chars(p, numbers + 60, r.cost).ptr;
    *p++ = '\r';
    *p++ = '\n';
    out.append(numbers, p);
}

void append_json_row(std::string& out, const FileColumns& f, int record_number,
                     const data::CoinRecord& r) {
    nlohmann::ordered_json row;
    row["file"] = f.file;
    row["denomination"] = f.denomination;
    row["series"] = f.series;
    row["face_value"] = json_number(f.face_value);
    row["first_year"] = f.first_year;
    row["record"] = record_number;
    row["date"] = field_text(r.date.view());
    row["variety"] = field_text(r.variety.view());
    row["grade"] = grade_text(r.grade);
    row["grade_name"] = std::string(grade_band_name(grade_value(r.grade)));
    row["quantity"] = r.quantity;
    row["value"] = json_number(r.value);
    row["cost"] = json_number(r.cost);
    out += row.dump();
    out.push_back('\n');
}

}  // namespace quarvel::cli
