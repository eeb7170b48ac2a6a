// The master listing's columns, written once for its heading and its description lines,
// on the screen and on paper alike, so a column cannot drift between them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "data/records.h"
#include "shell/columns.h"
#include "shell/numbers.h"

namespace quarvel::shell::master_listing {

// The record count takes one place less than its heading's.
inline constexpr std::array<Column, 6> columns = {{{"RECS", 1, 1},
                                                   {"DENOMINATION", 6, 5},
                                                   {"VARIETY", 25, 25},
                                                   {"VALUE", 56, 56},
                                                   {"YEAR", 66, 66},
                                                   {"FILENAME", 71, 71}}};

// The heading from where the line stands, then the end of the line.
template <typename Out>
void heading(Out& out) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out.tab(columns[i].heading_col);
        out.print(columns[i].heading);
    }
    out.newline();
}

// One description from where the line stands, without ending the line. The record count
// shows only its digits (and a minus sign should a damaged file hold a negative count, so
// the line never hides it).
template <typename Out>
void line(Out& out, const data::FileDescription& d) {
    const std::array<std::string, columns.size()> values = {
        std::to_string(d.record_count), d.denomination.str(), d.variety.str(),
        list_form(d.face_value),        d.first_year.str(),   d.file_name.str()};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out.tab(columns[i].value_col);
        out.print(values[i]);
    }
}

}  // namespace quarvel::shell::master_listing
