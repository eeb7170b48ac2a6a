// Selecting records: the text matched with ASCII letters folded, the grade and face-value
// limits read as the screens read them.
#include "exchange/selection.h"

#include "collection/want_list.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "rules/grade_bands.h"
#include "rules/number_reading.h"

namespace quarvel::exchange {
namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool contains(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && fold(hay[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace

void select_records(const CoinFile& f, const Selection& s, const SelectedRecord& visit) {
    if (s.face_value && !(f.description.face_value == *s.face_value)) return;
    const bool file_matches = contains(f.description.variety.view(), s.text) ||
                              contains(f.description.denomination.view(), s.text);
    std::optional<FileColumns> columns;
    int number = 0;
    for (const data::CoinRecord& r : f.records) {
        ++number;
        if (!s.with_blank && r.is_blank()) continue;
        if (!file_matches && !contains(r.date.view(), s.text) &&
            !contains(r.variety.view(), s.text))
            continue;
        if (s.grade_value_below && !(rules::grade_value(r.grade.view()) < *s.grade_value_below))
            continue;
        if (s.needed_below && !collection::needed(r, *s.needed_below)) continue;
        if (!columns) columns.emplace(f);
        visit(f, *columns, number, r);
    }
}

std::string read_grade_limit(const std::string& text, std::string_view option) {
    const std::string message = std::string(option) + " takes a grade from 01 to 71";
    std::string typed = text;
    if (typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9') typed.insert(0, "0");
    const bool numeric =
        !typed.empty() && typed.find_first_not_of("0123456789.") == std::string::npos;
    if (typed.size() != 2 || !numeric || rules::read_number(typed) > 71)
        throw data::refusal(data::status::usage, message);
    return typed;
}

float read_face_value(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        throw data::refusal(data::status::usage,
                            "--face-value takes digits and \".\", such as .5 or 25");
    }
    return static_cast<float>(rules::read_number(text));
}

}  // namespace quarvel::exchange
