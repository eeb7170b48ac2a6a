// The 80x25 text screen the program draws on: cells of code page 437 bytes with colours,
// the cursor and the printing rules. Both backends show this same buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::console {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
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
    void set_fg(int fg) { fg_ = static_cast<std::uint8_t>(fg & 15); }
    void set_bg(int bg) { bg_ = static_cast<std::uint8_t>(bg & 15); }
    void set_colour(int fg, int bg) { set_fg(fg), set_bg(bg); }
    void set_border(int border) { border_ = static_cast<std::uint8_t>(border & 15); }
    // Whether what is printed from now on stands out (Cell::stand_out).
    void set_stand_out(bool on) { stand_out_ = on; }
    int fg() const { return fg_; }
    int bg() const { return bg_; }
    int border() const { return border_; }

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
    std::uint8_t fg_ = 7;
    std::uint8_t bg_ = 0;
    std::uint8_t border_ = 0;
    bool stand_out_ = false;
};

}  // namespace quarvel::console
