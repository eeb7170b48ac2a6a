// Laying out the text tables.
#include "exchange/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "collection/value_report.h"
#include "rules/cp437_text.h"

namespace quarvel::exchange {

std::string money(float v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    return collection::money_text(v);
}

std::string money_field(float v) {
    return std::isfinite(v) ? money(v) : std::string();
}

std::string fitted_figure(const std::string& figure, std::size_t width) {
    if (figure.size() <= width) return figure;
    double v = 0;
    const char* end = figure.data() + figure.size();
    const auto [stop, error] = std::from_chars(figure.data(), end, v);
    if (error != std::errc{} || stop != end || !std::isfinite(v)) return figure;
    std::string shown;
    for (int decimals = 2; decimals >= 0; --decimals) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*e", decimals, v);
        shown = buf;
        if (shown.size() <= width) break;
    }
    return shown;
}

namespace {

std::size_t room_of(int terminal_columns) {
    return terminal_columns > 1 ? static_cast<std::size_t>(terminal_columns - 1) : 1;
}

}  // namespace

Table::Table(std::vector<Column> columns, const std::vector<std::size_t>& drop_order,
             int terminal_columns)
    : columns_(std::move(columns)), widths_(columns_.size()) {
    const std::size_t room = room_of(terminal_columns);
    std::vector<bool> kept(columns_.size(), true);
    // The width of the kept columns, the narrowing ones at their narrowest, with a blank
    // between each two.
    auto needed = [&] {
        std::size_t total = 0, count = 0;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!kept[i]) continue;
            total += columns_[i].narrowest > 0 ? columns_[i].narrowest : columns_[i].width;
            ++count;
        }
        return total + (count > 0 ? count - 1 : 0);
    };
    for (std::size_t i = 0; i < drop_order.size() && needed() > room; ++i)
        kept[drop_order[i]] = false;
    std::size_t spare = room > needed() ? room - needed() : 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!kept[i]) continue;
        const Column& c = columns_[i];
        widths_[i] = c.width;
        if (c.narrowest > 0) {
            const std::size_t grow = std::min(spare, c.width - c.narrowest);
            widths_[i] = c.narrowest + grow;
            spare -= grow;
        }
    }
}

std::string Table::heading() const {
    std::vector<std::string> cells;
    for (const Column& c : columns_) cells.emplace_back(c.heading);
    return line(cells);
}

std::string Table::line(const std::vector<std::string>& cells) const {
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < columns_.size() && i < cells.size(); ++i) {
        const std::size_t w = widths_[i];
        if (w == 0) continue;
        if (!first) out.push_back(' ');
        first = false;
        std::string cell = cells[i];
        if (columns_[i].right_aligned) {
            // A number is never cut, which would show another number: one too wide for its
            // column is shown shorter, so the line still fits the terminal.
            cell = fitted_figure(cell, w);
            if (cell.size() < w) out.append(w - cell.size(), ' ');
            out += cell;
        } else {
            cell.resize(std::min(cell.size(), w));
            cell.resize(w, ' ');
            out += cell;
        }
    }
    // Blanks at the end of a line only make it wrap sooner.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::string text = rules::cp437_to_utf8(out);
    text.push_back('\n');
    return text;
}

std::string left_cell(std::string_view cp437, std::size_t width) {
    std::string s(cp437.substr(0, width));
    s.resize(width, ' ');
    return rules::cp437_to_utf8(s);
}

std::string wrapped_lines(std::string_view text, int terminal_columns) {
    const std::size_t room = room_of(terminal_columns);
    std::string out;
    while (text.size() > room) {
        std::size_t cut = text.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) cut = room;
        out.append(text.substr(0, cut));
        out.push_back('\n');
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    out.append(text);
    out.push_back('\n');
    return out;
}

std::string fitted_line(std::string_view cp437, int terminal_columns) {
    std::string_view line = cp437.substr(0, room_of(terminal_columns));
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return rules::cp437_to_utf8(line);
}

}  // namespace quarvel::exchange
