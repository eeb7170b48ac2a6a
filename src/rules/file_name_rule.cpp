// The file-name rule shared by create, merge and recall.
#include "rules/file_name_rule.h"

namespace quarvel::rules {

std::optional<std::string> first_name(std::string_view face_value_text) {
    constexpr std::size_t stem_width = 6;
    if (face_value_text.size() > stem_width) return std::nullopt;
    std::string stem(stem_width - face_value_text.size(), '0');
    stem += face_value_text;
    bool had_point = false;
    for (char& c : stem) {
        if (c == '.') {
            c = '0';
            had_point = true;
        }
    }
    // Both forms come to eight characters: "25" gives "000025A1" and ".25" gives "0000025A".
    return had_point ? "0" + stem + "A" : stem + "A1";
}

std::optional<std::string> successor_name(std::string_view name) {
    std::string next(name.substr(0, 8));
    // A shorter name is filled with blanks, so positions 6 and 7 always exist to be counted on.
    next.resize(8, ' ');
    char& series = next[6];
    char& serial = next[7];
    // Past "Z" come characters no file name should hold.
    if (serial == 'Z' || serial == 'z') return std::nullopt;
    if (serial == '9') {
        if (series == 'Z') return std::nullopt;
        // "000025A9" is followed by "000025B1".
        serial = '1';
        series = static_cast<char>(series + 1);
    } else {
        // In a name made from a point the serial is a letter: "0000025A" becomes "0000025B", its
        // series position left alone.
        serial = static_cast<char>(serial + 1);
    }
    return next;
}

}  // namespace quarvel::rules
