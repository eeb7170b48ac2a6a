// The table of record columns, their values and how import takes them, and the number texts
// the open formats share.
#include "collection/record_columns.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "rules/grade_bands.h"
#include "rules/stored_fields.h"

namespace quarvel::collection {
namespace {

using data::CoinRecord;
using data::FileDescription;

ColumnValue text(std::string_view bytes) {
    ColumnValue v;
    v.text = bytes;
    return v;
}
ColumnValue whole(long n) {
    ColumnValue v;
    v.whole = n;
    return v;
}
ColumnValue number(float n) {
    ColumnValue v;
    v.number = n;
    return v;
}

// The grade keeps both its characters ("7 " is not "7"), and two blanks are no grade.
std::string_view grade_of(const CoinRecord& r) {
    const std::string_view g = r.grade.view();
    return g == "  " ? std::string_view{} : g;
}

std::string as_text(ImportedField&& f) {
    return std::move(f.text);
}

}  // namespace

// In the order of the CSV's columns, which every format keeps.
constinit const std::array<RecordColumn, column_count> record_columns = {{
    {"file", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 0, true, ImportRead::file, 0,
     [](const FileDescription& f, int, const CoinRecord&) {
         return text(unpadded(f.file_name.view()));
     },
     nullptr},
    {"denomination", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 22, true,
     ImportRead::text, rules::denomination_width,
     [](const FileDescription& f, int, const CoinRecord&) {
         return text(unpadded(f.denomination.view()));
     },
     [](ImportedRow& row, ImportedField&& f) {
         row.description.denomination = as_text(std::move(f));
     }},
    {"series", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 22, true, ImportRead::text,
     rules::series_width,
     [](const FileDescription& f, int, const CoinRecord&) {
         return text(unpadded(f.variety.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.description.series = as_text(std::move(f)); }},
    {"face_value", ColumnOf::coin_file, Written::number, "REAL", 0, true, ImportRead::real, 0,
     [](const FileDescription& f, int, const CoinRecord&) { return number(f.face_value); },
     [](ImportedRow& row, ImportedField&& f) {
         row.description.face_value = f.number;
         // A new file's name is made from the face value as the row writes it.
         row.description.face_value_text = std::string(f.as_written);
     }},
    // Not in the holdings view, which shows a holding by its file and series.
    {"first_year", ColumnOf::coin_file, Written::text, "TEXT NOT NULL", 0, false, ImportRead::text,
     rules::first_year_width,
     [](const FileDescription& f, int, const CoinRecord&) {
         return text(unpadded(f.first_year.view()));
     },
     [](ImportedRow& row, ImportedField&& f) {
         row.description.first_year = as_text(std::move(f));
     }},
    {"record", ColumnOf::record, Written::whole, "INTEGER NOT NULL", 0, true,
     ImportRead::passed_over, 0,
     [](const FileDescription&, int n, const CoinRecord&) { return whole(n); }, nullptr},
    {"date", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true, ImportRead::text,
     rules::date_width,
     [](const FileDescription&, int, const CoinRecord& r) { return text(unpadded(r.date.view())); },
     [](ImportedRow& row, ImportedField&& f) { row.record.date.assign(f.text); }},
    {"variety", ColumnOf::record, Written::text, "TEXT NOT NULL", 22, true, ImportRead::text,
     rules::variety_width,
     [](const FileDescription&, int, const CoinRecord& r) {
         return text(unpadded(r.variety.view()));
     },
     [](ImportedRow& row, ImportedField&& f) { row.record.variety.assign(f.text); }},
    {"grade", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true, ImportRead::grade, 0,
     [](const FileDescription&, int, const CoinRecord& r) { return text(grade_of(r)); },
     [](ImportedRow& row, ImportedField&& f) { row.record.grade.assign(f.text); }},
    {"grade_name", ColumnOf::record, Written::text, "TEXT NOT NULL", 0, true,
     ImportRead::passed_over, 0,
     [](const FileDescription&, int, const CoinRecord& r) {
         return text(rules::grade_band_name(rules::grade_value(r.grade.view())));
     },
     nullptr},
    {"quantity", ColumnOf::record, Written::whole, "INTEGER NOT NULL", 0, true,
     ImportRead::quantity, 0,
     [](const FileDescription&, int, const CoinRecord& r) { return whole(r.quantity); },
     [](ImportedRow& row, ImportedField&& f) {
         row.record.quantity = static_cast<std::int16_t>(f.whole);
     }},
    {"value", ColumnOf::record, Written::money, "REAL", 0, true, ImportRead::real, 0,
     [](const FileDescription&, int, const CoinRecord& r) { return number(r.value); },
     [](ImportedRow& row, ImportedField&& f) { row.record.value = f.number; }},
    {"cost", ColumnOf::record, Written::money, "REAL", 0, true, ImportRead::real, 0,
     [](const FileDescription&, int, const CoinRecord& r) { return number(r.cost); },
     [](ImportedRow& row, ImportedField&& f) { row.record.cost = f.number; }},
}};

bool needed_in_header(const RecordColumn& column, bool into) {
    if (column.read == ImportRead::passed_over) return false;
    return column.of == ColumnOf::record || !into;
}

std::string_view unpadded(std::string_view bytes) {
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= 0x20)
        bytes.remove_suffix(1);
    return bytes;
}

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

}  // namespace

void append_float_text(std::string& out, float value) {
    if (!std::isfinite(value) || append_thousandths(out, value)) return;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

std::string float_text(float value) {
    std::string out;
    append_float_text(out, value);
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

}  // namespace quarvel::collection
