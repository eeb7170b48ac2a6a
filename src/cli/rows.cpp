// Row formats of export and search.
#include "cli/rows.h"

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
    if (grade[0] == ' ' && grade[1] == ' ') return {};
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

void append_csv_row(std::string& out, const FileColumns& f, int record_number,
                    const data::CoinRecord& r) {
    out += f.csv_prefix;
    append_int(out, record_number);
    out.push_back(',');
    append_csv_field(out, field_text(r.date.view()));
    out.push_back(',');
    append_csv_field(out, field_text(r.variety.view()));
    out.push_back(',');
    append_csv_field(out, grade_text(r.grade));
    out.push_back(',');
    out += grade_band_name(grade_value(r.grade));
    out.push_back(',');
    append_int(out, r.quantity);
    out.push_back(',');
    append_float(out, r.value);
    out.push_back(',');
    append_float(out, r.cost);
    out += "\r\n";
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
