// Keyboard, line input and the ChoiceBox, written once above the backend.
#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quarvel::console {

void Console::print_at(int row, int col, std::string_view text) {
    screen_.locate(row, col);
    screen_.print(text);
}

void Console::show_progress() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown_ < std::chrono::milliseconds(20)) return;
    backend_.present(screen_);
    last_shown_ = std::chrono::steady_clock::now();
}

Event Console::next_event(int timeout_ms, bool& got) {
    backend_.present(screen_);
    last_shown_ = std::chrono::steady_clock::now();
    auto ev = backend_.poll(timeout_ms);
    got = ev.has_value();
    return ev.value_or(Event{});
}

std::string Console::read_key(int timeout_ms) {
    for (;;) {
        bool got = false;
        Event ev = next_event(timeout_ms, got);
        if (!got) return {};
        if (ev.kind == Event::Kind::key && !ev.key.empty()) return ev.key;
        // A click or a resize is no key; a poll without waiting reports nothing.
        if (timeout_ms >= 0) return {};
    }
}

std::string Console::read_line() {
    constexpr std::size_t max_length = 255;
    std::string text;
    // Where the echo started, so Backspace can step back across a wrapped row.
    std::vector<std::pair<int, int>> places;
    for (;;) {
        std::string k = read_key(-1);
        if (k.size() != 1) continue;  // extended keys are not typed
        auto c = static_cast<unsigned char>(k[0]);
        if (c == key::enter) break;
        if (c == key::backspace || c == 127) {
            if (text.empty()) continue;
            text.pop_back();
            auto [r, col] = places.back();
            places.pop_back();
            screen_.locate(r, col);
            screen_.print(" ");
            screen_.locate(r, col);
            continue;
        }
        if (c == key::escape) {
            while (!places.empty()) {
                auto [r, col] = places.back();
                places.pop_back();
                screen_.locate(r, col);
                screen_.print(" ");
                screen_.locate(r, col);
            }
            text.clear();
            continue;
        }
        if (c < 32 || text.size() >= max_length) continue;
        screen_.print(k);
        // Where the character landed, so Backspace can find it again after a wrap.
        int r = screen_.row();
        int col = screen_.wrap_pending() ? screen_cols : screen_.col() - 1;
        places.emplace_back(r, col);
        text += k;
    }
    screen_.newline();
    return text;
}

void Console::beep() {
    backend_.beep();
}

namespace {

struct Button {
    std::string caption;
    int col = 0;  // first column of its face
    int width = 0;
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

constexpr int box_fg = 0, box_bg = 7;
constexpr int button_fg = 0, button_bg = 3;
constexpr int focus_fg = 15, focus_bg = 1;

}  // namespace

int Console::choice_box(int /*style*/, std::string_view message, int top, int left, int bottom,
                        int right, std::string_view caption1, std::string_view caption2,
                        std::string_view caption3) {
    std::vector<Button> buttons;
    if (caption1.empty()) {
        buttons.push_back({"OK"});
    } else {
        buttons.push_back({std::string(caption1)});
        if (!caption2.empty()) {
            buttons.push_back({std::string(caption2)});
            if (!caption3.empty()) buttons.push_back({std::string(caption3)});
        }
    }
    int needed = 3;
    for (const Button& b : buttons) needed += static_cast<int>(b.caption.size()) + 7;
    const int width = right - left + 1;
    if (top < 2 || bottom > screen_rows || left < 1 || right > screen_cols ||
        bottom - top + 1 < 3 || width < needed) {
        return 0;
    }

    const ScreenBuffer::Grid saved = screen_.grid();
    const ScreenBuffer::Cursor saved_cursor = screen_.cursor();
    const int saved_fg = screen_.fg(), saved_bg = screen_.bg();

    // Frame and interior.
    screen_.set_colour(box_fg, box_bg);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            std::uint8_t ch = ' ';
            bool edge_r = r == top || r == bottom, edge_c = c == left || c == right;
            if (edge_r && edge_c) {
                ch = r == top ? (c == left ? 218 : 191) : (c == left ? 192 : 217);
            } else if (edge_r) {
                ch = 196;
            } else if (edge_c) {
                ch = 179;
            }
            screen_.put(r, c, ch);
        }
    }
    // Message lines, each centred; "|" ends a line.
    const int inner = width - 2;
    const int button_row = bottom - 1;
    std::vector<std::string> lines;
    std::string current;
    for (char c : message) {
        if (c == '|') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty() || lines.empty()) lines.push_back(current);
    int r = top + 1;
    for (const std::string& line : lines) {
        if (r >= button_row && !(r == button_row && line.empty())) break;
        std::string shown = line.substr(0, static_cast<std::size_t>(inner));
        int c = left + 1 + (inner - static_cast<int>(shown.size())) / 2;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            screen_.put(r, c + static_cast<int>(i), static_cast<std::uint8_t>(shown[i]));
        }
        ++r;
    }
    // Buttons in one row, evenly spaced.
    int faces = 0;
    for (Button& b : buttons) {
        b.width = static_cast<int>(b.caption.size()) + 4;
        faces += b.width;
    }
    const int n = static_cast<int>(buttons.size());
    const int gap = (inner - faces) / (n + 1);
    // What the even gaps leave over is shared by both ends, so the row stays centred.
    int c = left + 1 + gap + ((inner - faces) - gap * (n + 1)) / 2;
    for (Button& b : buttons) {
        b.col = c;
        c += b.width + gap;
    }
    int focus = 0;
    auto draw_buttons = [&] {
        for (int i = 0; i < n; ++i) {
            const Button& b = buttons[i];
            if (i == focus) {
                screen_.set_colour(focus_fg, focus_bg);
            } else {
                screen_.set_colour(button_fg, button_bg);
            }
            std::string face = "[ " + b.caption + " ]";
            for (int k = 0; k < b.width; ++k) {
                screen_.put(button_row, b.col + k, static_cast<std::uint8_t>(face[k]));
            }
        }
        screen_.locate(button_row, buttons[focus].col + 2);
    };

    int result = -1;
    while (result < 0) {
        draw_buttons();
        bool got = false;
        Event ev = next_event(-1, got);
        if (!got) continue;
        if (ev.kind == Event::Kind::click) {
            if (ev.row != button_row) continue;
            for (int i = 0; i < n; ++i) {
                if (ev.col >= buttons[i].col && ev.col < buttons[i].col + buttons[i].width) {
                    result = i + 1;
                }
            }
            continue;
        }
        if (ev.kind != Event::Kind::key) continue;
        const std::string& k = ev.key;
        if (k == "\r" || k == " ") {
            result = focus + 1;
        } else if (k == "\t") {
            focus = (focus + 1) % n;
        } else if (k == key::extended(key::scan_shift_tab)) {
            focus = (focus + n - 1) % n;
        } else if (k == "\x1b") {
            result = 0;
            for (int i = 0; i < n; ++i) {
                if (upper(buttons[i].caption) == "CANCEL") result = i + 1;
            }
        }
    }

    screen_.restore(saved);
    screen_.set_colour(saved_fg, saved_bg);
    screen_.set_cursor(saved_cursor);
    return result;
}

}  // namespace quarvel::console
