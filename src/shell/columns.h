// The columns of a listing, written once for its heading and its lines, on the screen and
// on paper alike, so a column cannot drift between them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quarvel::shell {

// One column: its heading, where the heading starts and where the values under it start.
struct Column {
    std::string_view heading;
    int heading_col;
    int value_col;
};

// Every heading of `columns` at its column, then the end of the line.
template <typename Out, std::size_t N>
void column_headings(Out& out, const std::array<Column, N>& columns) {
    for (const Column& column : columns) {
        out.tab(column.heading_col);
        out.print(column.heading);
    }
    out.newline();
}

}  // namespace quarvel::shell
