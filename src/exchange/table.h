// The fixed-width text tables every listing uses: columns that fit the terminal, dropped in a
// fixed order when it is too narrow, and money shown as the screens show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::exchange {

// An amount with two decimals as the value report rounds it ("1780.85"); "NAN", "INF" or
// "-INF" for what is not a number.
std::string money(float value);
// The same for the open formats: empty when the value is not finite.
std::string money_field(float value);

struct Column {
    std::string_view heading;
    std::size_t width;
    bool right_aligned = false;
    // Above 0: the column narrows to this before any column is dropped, and takes the room
    // the others leave, up to `width`.
    std::size_t narrowest = 0;
};

// A table of fixed columns laid out for a terminal `columns` wide: lines stop short of the
// last column, where a terminal wraps, and the columns of `drop_order` (indices into
// `columns`) go one by one, first to last, until the rest fits.
class Table {
  public:
    Table(std::vector<Column> columns, const std::vector<std::size_t>& drop_order,
          int terminal_columns);
    // The heading line, with its newline.
    std::string heading() const;
    // One line of `cells` (code page 437, one per column, whatever is kept), as UTF-8 with
    // its newline; a text longer than its column is cut, a right-aligned figure never: it
    // is shown as fitted_figure() shows it.
    std::string line(const std::vector<std::string>& cells) const;
    bool kept(std::size_t column) const { return widths_[column] > 0; }

  private:
    std::vector<Column> columns_;
    std::vector<std::size_t> widths_;  // 0 for a dropped column
};

// A figure ("340282346638528859811704183484516925440.00") as it fits `width` characters:
// as it is when it fits, else in exponent form with 3 significant digits ("3.40e+38"), fewer
// where the column is narrower still. What is no finite figure comes back as it is.
std::string fitted_figure(const std::string& figure, std::size_t width);

// `cp437` cut to `width` characters and padded to it with blanks, as UTF-8.
std::string left_cell(std::string_view cp437, std::size_t width);
// `text` cut to the line a terminal `columns` wide holds, as UTF-8.
std::string fitted_line(std::string_view cp437, int terminal_columns);
// `text` (ASCII) on as many lines as a terminal `columns` wide needs, broken at blanks, each
// with its newline.
std::string wrapped_lines(std::string_view text, int terminal_columns);

}  // namespace quarvel::exchange
