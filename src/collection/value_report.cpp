// The value report's sums and its money rounding, one for both front ends.
#include "collection/value_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "data/failure.h"
#include "rules/decimal_digits.h"
#include "rules/money.h"

namespace quarvel::collection {
namespace {

float add(float running, std::int16_t quantity, float price, Overflow overflow) {
    const float sum = rules::add_product(running, quantity, price);
    if (overflow == Overflow::fail && !std::isfinite(sum)) throw data::Error{data::error::overflow};
    return sum;
}

}  // namespace

ValueSums sum_records(const std::vector<data::CoinRecord>& records, Overflow overflow) {
    ValueSums s;
    for (const data::CoinRecord& r : records) {
        s.cost = add(s.cost, r.quantity, r.cost, overflow);
        s.value = add(s.value, r.quantity, r.value, overflow);
    }
    return s;
}

ValueSums sum_record_bytes(std::span<const std::uint8_t> block, Overflow overflow) {
    ValueSums s;
    for (std::size_t off = 0; off + data::coin_record_size <= block.size();
         off += data::coin_record_size) {
        const data::CoinAmounts a =
            data::coin_amounts(std::span<const std::uint8_t, data::coin_record_size>(
                block.data() + off, data::coin_record_size));
        s.cost = add(s.cost, a.quantity, a.cost, overflow);
        s.value = add(s.value, a.quantity, a.value, overflow);
    }
    return s;
}

void add_file(ValueSums& grand, const ValueSums& file, Overflow overflow) {
    grand.cost = add(grand.cost, 1, file.cost, overflow);
    grand.value = add(grand.value, 1, file.value, overflow);
}

std::string money_text(double value) {
    // A single-precision amount rounds from its own shortest decimal (2.675, not the
    // 2.67499995 it holds); a sum made in double precision from its own.
    const double mag = std::fabs(value);
    const bool single = static_cast<double>(static_cast<float>(value)) == value;
    rules::Digits d;
    if (mag != 0.0) {
        d = single ? rules::round_trip_digits(static_cast<float>(mag), 9)
                   : rules::round_trip_digits(mag, 17);
    } else {
        d.n = 1, d.d[0] = '0';
    }
    return money_text(d, value < 0);
}

std::string money_text(const rules::Digits& d, bool negative) {
    // The digits down to hundredths and the digit after them that decides the rounding, with
    // three places in front for a carry and the leading zeros. A double reaches 10^308, so
    // the whole part can have 309 digits.
    std::array<char, 320> buf;
    char* const digits = buf.data() + 3;
    int len = 0;
    bool round_up = false;
    const int kept = d.exponent + 3;
    if (kept >= 0) {
        len = std::min(kept, d.n);
        std::copy_n(d.d.begin(), len, digits);
        if (kept < d.n) {
            round_up = d.d[static_cast<std::size_t>(kept)] >= '5';
        } else {
            std::fill_n(digits + len, kept - len, '0');
            len = kept;
        }
    }
    char* begin = digits;
    if (round_up) {
        int i = len - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i < 0) {
            *--begin = '1';
            ++len;
        } else {
            ++digits[i];
        }
    }
    while (len < 3) {
        *--begin = '0';
        ++len;
    }
    const bool zero = std::all_of(begin, begin + len, [](char c) { return c == '0'; });
    std::string out;
    if (negative && !zero) out.push_back('-');
    out.append(begin, static_cast<std::size_t>(len - 2)).append(".").append(begin + len - 2, 2);
    return out;
}

double money_figure(double value) {
    if (!std::isfinite(value)) return value;
    const std::string text = money_text(value);
    double figure = 0;
    std::from_chars(text.data(), text.data() + text.size(), figure);  // no locale's comma
    return figure;
}

}  // namespace quarvel::collection
