// The grade's rule and the control bytes no stored text may bring to a terminal.
#include "rules/stored_fields.h"

#include <algorithm>

namespace quarvel::rules {

bool is_usual_grade(std::string_view g) {
    auto none = [](char c) { return c == ' ' || c == '\0'; };
    // Must precede the reads of g[0] and g[1].
    if (g.size() != grade_width) return false;
    if (none(g[0]) && none(g[1])) return true;
    if (g[0] < '0' || g[0] > '9' || g[1] < '0' || g[1] > '9') return false;
    const int n = (g[0] - '0') * 10 + (g[1] - '0');
    return n >= 1 && n <= top_grade;
}

bool holds_control_byte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Unsigned, since a code page 437 byte from 128 up may be a negative char and would pass
        // for a control byte.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace quarvel::rules
