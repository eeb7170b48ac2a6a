// The screen model's printing rules: wrap after column 80, scroll past row 25, the column rule.
#include "console/screen_buffer.h"

#include <algorithm>

namespace quarvel::console {

// Printed text goes through one cursor into a grid whose cells take the colours in force when
// written. Wrapping, newlines and backward tabs share one row step, which scrolls at the bottom.
// Direct cell writes and grid restores leave the cursor alone.
ScreenBuffer::ScreenBuffer() {
    clear();
}

void ScreenBuffer::locate(int row, int col) {
    row_ = std::clamp(row, 1, screen_rows);
    col_ = std::clamp(col, 1, screen_cols);
    pending_wrap_ = false;
}

void ScreenBuffer::clear() {
    for (auto& r : cells_) r.fill(Cell{' ', number_of(fg_), number_of(bg_)});
    row_ = col_ = 1;
    pending_wrap_ = false;
}

void ScreenBuffer::scroll() {
    // Top down, since the reverse order would copy the bottom row into every row.
    for (int r = 0; r + 1 < screen_rows; ++r) cells_[r] = cells_[r + 1];
    cells_[screen_rows - 1].fill(Cell{' ', number_of(fg_), number_of(bg_)});
}

void ScreenBuffer::advance_row() {
    if (row_ == screen_rows) {
        scroll();
    } else {
        ++row_;
    }
    col_ = 1;
    pending_wrap_ = false;
}

void ScreenBuffer::print(std::string_view text) {
    for (char c : text) {
        // Eighty bytes from column 1 of row 25 do not scroll; the 81st does.
        if (pending_wrap_) advance_row();
        auto byte = static_cast<std::uint8_t>(c);
        cells_[row_ - 1][col_ - 1] = Cell{byte, number_of(fg_), number_of(bg_), stand_out_};
        if (col_ == screen_cols) {
            pending_wrap_ = true;
        } else {
            ++col_;
        }
    }
}

void ScreenBuffer::newline() {
    advance_row();
}

void ScreenBuffer::tab(int col) {
    col = std::clamp(col, 1, screen_cols);
    // After column 80 is written col_ is still 80, so only the flag sends tab(80) down.
    if (pending_wrap_ || col < col_) advance_row();
    col_ = col;
}

// The position must already be in range, as nothing is clamped here.
void ScreenBuffer::put(int row, int col, std::uint8_t ch) {
    cells_[row - 1][col - 1] = Cell{ch, number_of(fg_), number_of(bg_), stand_out_};
}

void ScreenBuffer::restore(const Grid& grid) {
    cells_ = grid;
}

std::string ScreenBuffer::row_text(int row) const {
    std::string s;
    s.reserve(screen_cols);
    // Bytes from 128 up stay code page 437, not UTF-8.
    for (const Cell& c : cells_[row - 1]) s.push_back(c.ch < 32 ? ' ' : static_cast<char>(c.ch));
    return s;
}

std::string ScreenBuffer::to_text() const {
    std::string s;
    for (int r = 1; r <= screen_rows; ++r) s += row_text(r) + '\n';
    return s;
}

}  // namespace quarvel::console
