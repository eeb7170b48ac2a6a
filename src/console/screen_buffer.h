// The 80x25 text screen the program draws on: cells of code page 437 bytes with colours,
// the cursor and the printing rules. Both backends show this same buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colour.h"

namespace quarvel::console {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// The code page 437 characters a frame is drawn with.
struct FrameCharacters {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
// The single line of the boxes and the double line around the title screen.
inline constexpr FrameCharacters single_frame{218, 191, 192, 217, 196, 179};
inline constexpr FrameCharacters double_frame{201, 187, 200, 188, 205, 186};

struct Cell {
    std::uint8_t ch = ' ';
    // The colours' numbers (number_of), as the backends and the colour files take them.
    std::uint8_t fg = number_of(Colour::light_grey);
    std::uint8_t bg = number_of(Colour::black);
    // Drawn in reverse video where there are no colours to set it apart (a pointer mark
    // whose colours would only make it bold); colours show it as they are.
    bool stand_out = false;
    bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
  public:
    ScreenBuffer();

    // Positions are 1-based, row 1 to 25 and column 1 to 80.
    const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
    int row() const { return row_; }
    int col() const { return col_; }
    // True after column 80 was written: the next byte goes to the next row.
    bool wrap_pending() const { return pending_wrap_; }
    // The whole cursor state, for a box that must leave it as it found it.
    struct Cursor {
        int row, col;
        bool pending_wrap;
    };
    Cursor cursor() const { return {row_, col_, pending_wrap_}; }
    void set_cursor(const Cursor& c) {
        locate(c.row, c.col);
        pending_wrap_ = c.pending_wrap;
    }

    void locate(int row, int col);
    void set_fg(Colour fg) { fg_ = fg; }
    void set_bg(Colour bg) { bg_ = bg; }
    void set_colour(Colour fg, Colour bg) { set_fg(fg), set_bg(bg); }
    void set_border(Colour border) { border_ = border; }
    // Whether what is printed from now on stands out (Cell::stand_out).
    void set_stand_out(bool on) { stand_out_ = on; }
    Colour fg() const { return fg_; }
    Colour bg() const { return bg_; }
    Colour border() const { return border_; }

    // Clears to the current background and homes the cursor.
    void clear();
    // Writes bytes at the cursor; past column 80 the text continues on the next row, and a
    // row written past row 25 scrolls the screen. Bytes are stored as they are (code page 437).
    void print(std::string_view text);
    // Ends the current line: column 1 of the next row, scrolling at the bottom.
    void newline();
    // The column rule: moves to `col` on this line, or on the next line when this line has
    // already passed it.
    void tab(int col);
    // Writes one cell without moving the cursor (frames, pointer marks).
    void put(int row, int col, std::uint8_t ch);

    // The 25 rows as text, blanks kept, one '\n' after each row; bytes below 32 show as blanks.
    std::string to_text() const;
    std::string row_text(int row) const;

    using Grid = std::array<std::array<Cell, screen_cols>, screen_rows>;
    const Grid& grid() const { return cells_; }
    void restore(const Grid& grid);

  private:
    void scroll();
    void advance_row();

    Grid cells_{};
    int row_ = 1;
    int col_ = 1;
    // After writing column 80 the cursor waits at the end of the row: the next byte wraps,
    // a newline only moves down once.
    bool pending_wrap_ = false;
    Colour fg_ = Colour::light_grey;
    Colour bg_ = Colour::black;
    Colour border_ = Colour::black;
    bool stand_out_ = false;
};

}  // namespace quarvel::console
