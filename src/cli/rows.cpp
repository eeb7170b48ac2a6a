// Row formats of export and search.
#include "cli/rows.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/domain.h"
#include "rules/grade_bands.h"

namespace quarvel::cli {

namespace {

void append_int(std::string& out, long value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Money is mostly whole cents, or thousandths at most, and the shortest text of such a
// value is its decimals themselves. Below 2^13 two different values of three decimals are
// more than one float apart, so the one the nearest thousandth gives is the only candidate
// of that length or shorter, and it is the shortest text when the float is the one it reads
// back to. The test is exact: the float, its neighbours' midpoints and their products by
// 1000 all fit a double. Everything else takes the general path. Gives the magnitude in
// thousandths.
bool thousandths_of(float value, long& n) {
    const float magnitude = std::fabs(value);
    if (!(magnitude >= 0.001f && magnitude < 8192.0f)) return false;
    // The neighbours of a normal float are one step of its bits away.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    float smaller = 0, larger = 0;
    const std::uint32_t below = bits - 1, above = bits + 1;
    std::memcpy(&smaller, &below, sizeof smaller);
    std::memcpy(&larger, &above, sizeof larger);
    const double m = magnitude;
    const double milli = std::nearbyint(m * 1000.0);
    // Strictly inside the float's rounding interval: a value of three decimals is never
    // exactly halfway between two floats this small.
    if (!(milli * 2.0 > (m + smaller) * 1000.0 && milli * 2.0 < (m + larger) * 1000.0))
        return false;
    n = static_cast<long>(milli);
    return true;
}

bool append_thousandths(std::string& out, float value) {
    long n = 0;
    if (!thousandths_of(value, n)) return false;
    if (value < 0) out.push_back('-');
    append_int(out, n / 1000);
    long fraction = n % 1000;
    if (fraction != 0) {
        out.push_back('.');
        for (long unit = 100; fraction != 0; unit /= 10) {
            out.push_back(static_cast<char>('0' + fraction / unit));
            fraction %= unit;
        }
    }
    return true;
}

void append_float(std::string& out, float value) {
    if (!std::isfinite(value) || append_thousandths(out, value)) return;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

}  // namespace

std::string float_text(float value) {
    std::string out;
    append_float(out, value);
    return out;
}

double decimal_double(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    // Thousandths divided exactly rounded are the double that text reads as.
    if (long n = 0; thousandths_of(value, n))
        return value < 0 ? -static_cast<double>(n) / 1000.0 : static_cast<double>(n) / 1000.0;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    double widened = 0;
    std::from_chars(buf, res.ptr, widened);
    return widened;
}

namespace {

nlohmann::ordered_json json_number(float value) {
    if (!std::isfinite(value)) return nullptr;
    const std::string text = float_text(value);
    if (text.find_first_of(".e") == std::string::npos)
        return std::strtoll(text.c_str(), nullptr, 10);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

namespace {

// A text field without its padding: trailing blanks, and the control bytes shown as blanks.
std::string_view unpadded(std::string_view bytes) {
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= 0x20)
        bytes.remove_suffix(1);
    return bytes;
}

// field_text as a CSV field, appended in place. Bytes below 32 show as blanks, so the text
// never holds a line break, and whether it needs quotes shows in the bytes themselves.
void append_csv_text(std::string& out, std::string_view bytes) {
    bytes = unpadded(bytes);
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

bool plain_csv_byte(char c) {
    return c > 0x20 && c < 0x7F && c != ',' && c != '"';
}

}  // namespace

std::string field_text(std::string_view bytes) {
    return cp437_to_utf8(unpadded(bytes));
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
    append_csv_text(out, r.date.view());
    out.push_back(',');
    append_csv_text(out, r.variety.view());
    out.push_back(',');
    if (plain_csv_byte(r.grade[0]) && (plain_csv_byte(r.grade[1]) || r.grade[1] == ' ')) {
        out.append(r.grade.view());
    } else {
        append_csv_field(out, grade_text(r.grade));
    }
    out.push_back(',');
    out += rules::grade_band_name(rules::grade_value(r.grade.view()));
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
    row["grade_name"] = std::string(rules::grade_band_name(rules::grade_value(r.grade.view())));
    row["quantity"] = r.quantity;
    row["value"] = json_number(r.value);
    row["cost"] = json_number(r.cost);
    out += row.dump();
    out.push_back('\n');
}

}  // namespace quarvel::cli
