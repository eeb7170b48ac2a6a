// How import reads the number fields of a row, and what it says when it cannot.
#include "rules/imported_fields.h"

#include <array>
#include <charconv>
#include <cmath>

#include "rules/grade_bands.h"
#include "rules/stored_fields.h"

namespace quarvel::rules {

namespace {

constexpr std::string_view grade_form = "two digits 01 to 70, or a grade such as MS65";
constexpr std::string_view number_form = "a number such as 12.50";
constexpr std::string_view whole_form = "a whole number from -32768 to 32767";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string two_digits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The grades of a band, as "20 to 39".
std::string band_span(int band) {
    const auto b = static_cast<std::size_t>(band);
    const int low = band == 0 ? 1 : grade_band_starts[b - 1];
    const int high = b == grade_band_starts.size() ? top_grade : grade_band_starts[b] - 1;
    return std::to_string(low) + " to " + std::to_string(high);
}

// The band a prefix names (EF and XF are one); -1 for PR and PF, which take any grade; -2
// for letters that are no grade.
int prefix_band(std::string_view upper) {
    if (upper == "PR" || upper == "PF") return -1;
    if (upper == "XF") upper = "EF";
    for (std::size_t b = 0; b < grade_band_names.size(); ++b) {
        if (grade_band_names[b] == upper) return static_cast<int>(b);
    }
    return -2;
}

// A collector's grade: letters, an optional "-" or blank, one or two digits. nullopt when
// the text has not that form at all.
std::optional<Imported<std::string>> collector_grade(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t at = 0;
    std::string prefix;
    while (at < text.size() && is_letter(text[at])) {
        prefix += static_cast<char>(text[at] & ~0x20);
        ++at;
    }
    if (prefix.empty() || prefix.size() > 2) return std::nullopt;
    const int band = prefix_band(prefix);
    if (band == -2) return std::nullopt;
    if (at < text.size() && (text[at] == '-' || text[at] == ' ')) ++at;
    const std::string_view digits = text.substr(at);
    if (digits.empty() || digits.size() > 2 || !is_digit(digits[0]) ||
        (digits.size() == 2 && !is_digit(digits[1]))) {
        return std::nullopt;
    }
    const int n = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + digits[1] - '0';
    Imported<std::string> r;
    if (n < 1) {
        r.refusal = "grades run from 01 to 70";
    } else if (n > top_grade) {
        r.refusal = std::to_string(n) + " is above 70, the highest grade";
    } else if (band >= 0 && grade_band(n) != band) {
        const int is = grade_band(n);
        r.refusal = std::to_string(n) + " is in the " +
                    std::string(grade_band_names[static_cast<std::size_t>(is)]) + " band (" +
                    band_span(is) + "), not " + prefix + " (" + band_span(band) + ")";
    } else {
        r.value = two_digits(n);
    }
    return r;
}

bool holds_currency_sign(std::string_view s) {
    // The dollar, cent, pound, yen and euro signs, in UTF-8.
    static constexpr std::array<std::string_view, 5> signs = {"$", "\xC2\xA2", "\xC2\xA3",
                                                              "\xC2\xA5", "\xE2\x82\xAC"};
    for (std::string_view sign : signs) {
        if (s.find(sign) != std::string_view::npos) return true;
    }
    return false;
}

template <class T>
Imported<T> refused(std::string_view why) {
    return {std::nullopt, std::string(why)};
}

}  // namespace

Imported<std::string> read_imported_grade(std::string_view text) {
    if (text.empty()) return {std::string(), {}};
    if (auto g = collector_grade(text)) return *g;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') return {"0" + std::string(text), {}};
    if (is_grade_entry(text)) return {std::string(text), {}};
    return refused<std::string>(grade_form);
}

Imported<std::int16_t> read_imported_quantity(std::string_view s) {
    if (s.find(',') != std::string_view::npos)
        return refused<std::int16_t>("write the number without thousands separators");
    int v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc{} || res.ptr != s.data() + s.size() || v < -32768 ||
        v > 32767) {
        return refused<std::int16_t>(whole_form);
    }
    return {static_cast<std::int16_t>(v), {}};
}

Imported<float> read_imported_real(std::string_view s) {
    if (holds_currency_sign(s)) return refused<float>("write the number without a currency sign");
    if (s.find(',') != std::string_view::npos) {
        return refused<float>(s.find('.') != std::string_view::npos
                                  ? "write the number without thousands separators"
                                  : "use a point for decimals");
    }
    // "inf" and "nan" read as numbers, but no field stores them.
    if (s.empty() || s.find_first_of("iInN") != std::string_view::npos)
        return refused<float>(number_form);
    float v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::invalid_argument || res.ptr != s.data() + s.size())
        return refused<float>(number_form);
    if (res.ec == std::errc::result_out_of_range || !std::isfinite(v)) {
        double wide = 0;
        std::from_chars(s.data(), s.data() + s.size(), wide);
        return refused<float>(std::isfinite(wide) && std::fabs(wide) < 1
                                  ? "too near 0 for single precision; write 0"
                                  : "beyond 3.4e38, the largest number single precision holds");
    }
    return {v, {}};
}

}  // namespace quarvel::rules
