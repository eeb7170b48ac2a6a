// Fuzz target: typed entries through the numeric entry check and the number reading, and
// two characters as a grade, the way the reports take it (its numeric value, rounded, in a
// checklist band).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/failure.h"
#include "rules/grade_bands.h"
#include "shell/numbers.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string entry = text;
    const bool numeric = shell::numeric_entry_check(entry);
    if (numeric != !entry.empty()) std::abort();
    const double n = shell::read_number(text);
    try {
        const float f = shell::to_single(n);
        (void)shell::list_form(f);
        (void)shell::fixed2(f, 9);
    } catch (const data::Error& e) {
        if (e.number != data::error::overflow) std::abort();
    }
    try {
        (void)shell::list_form(shell::to_int16(n));
    } catch (const data::Error& e) {
        if (e.number != data::error::overflow) std::abort();
    }
    if (size >= 2) {
        // The grade's shortcut for two digits must agree with the general reading.
        const std::string_view two = std::string_view(text).substr(0, 2);
        const int grade = rules::grade_value(two);
        if (grade != static_cast<int>(shell::round_half_even(shell::read_number(two)))) {
            std::abort();
        }
        const int band = rules::grade_band(grade);
        if (band < -1 || band >= static_cast<int>(rules::grade_band_count)) std::abort();
    }
    return 0;
}
