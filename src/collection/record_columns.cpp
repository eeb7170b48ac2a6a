// The number texts the open formats share.
#include "collection/record_columns.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quarvel::collection {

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
