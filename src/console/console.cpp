// Keyboard, line input and the ChoiceBox, written once above the backend.
#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <optional>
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
    if (ev && ev->kind == Event::Kind::key && ev->key.size() == 1 && ev->key[0] == key::redraw) {
        // Ctrl+L is never a key of the program: no beep at the menu, nothing typed.
        backend_.redraw();
        ev = Event{Event::Kind::resize, {}, 0, 0};
    }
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

namespace {

// A line being typed and its echo: where each character of the text stands on the screen,
// so editing can find it again after a wrap, and where the next character goes.
class LineEditor {
  public:
    explicit LineEditor(ScreenBuffer& screen) : screen_(screen), end_(screen.cursor()) {}

    // Puts the cursor at the editing position.
    void place_cursor() {
        if (at_ < places_.size()) {
            screen_.locate(places_[at_].first, places_[at_].second);
        } else {
            screen_.set_cursor(end_);
        }
    }

    // Takes one key; true for Enter, which ends the line.
    bool take(const std::string& k) {
        if (k.size() == 2 && k[0] == '\0') {
            move(static_cast<unsigned char>(k[1]));
            return false;
        }
        if (k.size() != 1) return false;
        const auto c = static_cast<unsigned char>(k[0]);
        if (c == key::enter) return true;
        if (c == key::backspace || c == key::rubout) {
            if (at_ == 0) return false;
            text_.erase(--at_, 1);
            show_from(at_);
        } else if (c == key::escape) {
            text_.clear();
            at_ = 0;
            show_from(0);
        } else if (c >= 32 && text_.size() < max_length) {
            insert(k[0]);
        }
        return false;
    }

    // The cursor goes to the start of the next row, as after the Enter that ended the line.
    std::string finish() {
        screen_.set_cursor(end_);
        screen_.newline();
        return text_;
    }

  private:
    static constexpr std::size_t max_length = 255;

    // The cursor keys and Delete; other extended keys are not typed.
    void move(int scan) {
        if (scan == key::scan_left && at_ > 0) --at_;
        if (scan == key::scan_right && at_ < text_.size()) ++at_;
        if (scan == key::scan_home) at_ = 0;
        if (scan == key::scan_end) at_ = text_.size();
        if (scan == key::scan_delete && at_ < text_.size()) {
            text_.erase(at_, 1);
            show_from(at_);
        }
    }

    void insert(char c) {
        text_.insert(at_, 1, c);
        if (at_ + 1 == text_.size()) {
            extend(c);
        } else {
            show_from(at_);
        }
        ++at_;
    }

    // Echoes one more character at the end, as typing does: wrapping, and scrolling the
    // screen (and with it the places already taken) at the foot.
    void extend(char c) {
        screen_.set_cursor(end_);
        const bool scrolls = screen_.wrap_pending() && screen_.row() == screen_rows;
        screen_.print(std::string_view(&c, 1));
        if (scrolls) {
            for (auto& p : places_) --p.first;
        }
        places_.emplace_back(screen_.row(),
                             screen_.wrap_pending() ? screen_cols : screen_.col() - 1);
        end_ = screen_.cursor();
    }

    void put(std::size_t i) {
        screen_.locate(places_[i].first, places_[i].second);
        screen_.print(std::string_view(&text_[i], 1));
    }

    // Shows the text from `from` on after a change in the middle; a place left over at the
    // end is blanked and becomes where the next character goes.
    void show_from(std::size_t from) {
        for (std::size_t i = from; i < places_.size() && i < text_.size(); ++i) put(i);
        while (places_.size() > text_.size()) {
            auto [r, col] = places_.back();
            places_.pop_back();
            screen_.locate(r, col);
            screen_.print(" ");
            screen_.locate(r, col);
            end_ = screen_.cursor();
        }
        while (places_.size() < text_.size()) extend(text_[places_.size()]);
    }

    ScreenBuffer& screen_;
    std::string text_;
    std::size_t at_ = 0;  // the editing position in the text
    std::vector<std::pair<int, int>> places_;
    ScreenBuffer::Cursor end_;
};

}  // namespace

std::string Console::read_line() {
    LineEditor line(screen_);
    for (;;) {
        line.place_cursor();
        if (line.take(read_key(-1))) return line.finish();
    }
}

void Console::beep() {
    backend_.beep();
}

namespace {

struct ButtonFace {
    std::string caption;
    int col = 0;  // first column of its face
    int width = 0;
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

constexpr Colour box_fg = Colour::black, box_bg = Colour::light_grey;
constexpr Colour button_fg = Colour::black, button_bg = Colour::cyan;
constexpr Colour focus_fg = Colour::bright_white, focus_bg = Colour::blue;

// The captions given, up to the first empty one; no caption at all is one OK button.
std::vector<ButtonFace> buttons_of(std::string_view caption1, std::string_view caption2,
                                   std::string_view caption3) {
    std::vector<ButtonFace> buttons;
    if (caption1.empty()) return {{"OK"}};
    for (std::string_view caption : {caption1, caption2, caption3}) {
        if (caption.empty()) break;
        buttons.push_back({std::string(caption)});
    }
    return buttons;
}

// The box must lie below the top row, inside the screen, and be wide enough for its buttons.
bool box_fits(const std::vector<ButtonFace>& buttons, int top, int left, int bottom, int right) {
    int needed = 3;
    for (const ButtonFace& b : buttons) needed += static_cast<int>(b.caption.size()) + 7;
    return top >= 2 && bottom <= screen_rows && left >= 1 && right <= screen_cols &&
           bottom - top + 1 >= 3 && right - left + 1 >= needed;
}

void draw_frame(ScreenBuffer& screen, int top, int left, int bottom, int right) {
    screen.set_colour(box_fg, box_bg);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            std::uint8_t ch = ' ';
            const bool edge_r = r == top || r == bottom, edge_c = c == left || c == right;
            const FrameCharacters& f = single_frame;
            if (edge_r && edge_c) {
                ch = r == top ? (c == left ? f.top_left : f.top_right)
                              : (c == left ? f.bottom_left : f.bottom_right);
            } else if (edge_r) {
                ch = f.horizontal;
            } else if (edge_c) {
                ch = f.vertical;
            }
            screen.put(r, c, ch);
        }
    }
}

// The message's lines, each centred between the sides; "|" ends a line. Lines that would
// reach the button row are left out, but an empty one may stand there.
void draw_message(ScreenBuffer& screen, std::string_view message, int top, int left, int inner,
                  int button_row) {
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
        const std::string shown = line.substr(0, static_cast<std::size_t>(inner));
        const int c = left + 1 + (inner - static_cast<int>(shown.size())) / 2;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            screen.put(r, c + static_cast<int>(i), static_cast<std::uint8_t>(shown[i]));
        }
        ++r;
    }
}

// Places the buttons in one row, evenly spaced; what the even gaps leave over is shared by
// both ends, so the row stays centred.
void lay_out(std::vector<ButtonFace>& buttons, int left, int inner) {
    int faces = 0;
    for (ButtonFace& b : buttons) {
        b.width = static_cast<int>(b.caption.size()) + 4;
        faces += b.width;
    }
    const int n = static_cast<int>(buttons.size());
    const int gap = (inner - faces) / (n + 1);
    int c = left + 1 + gap + ((inner - faces) - gap * (n + 1)) / 2;
    for (ButtonFace& b : buttons) {
        b.col = c;
        c += b.width + gap;
    }
}

void draw_buttons(ScreenBuffer& screen, const std::vector<ButtonFace>& buttons, int row,
                  int focus) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ButtonFace& b = buttons[i];
        if (static_cast<int>(i) == focus) {
            screen.set_colour(focus_fg, focus_bg);
        } else {
            screen.set_colour(button_fg, button_bg);
        }
        const std::string face = "[ " + b.caption + " ]";
        for (int k = 0; k < b.width; ++k) {
            screen.put(row, b.col + k,
                       static_cast<std::uint8_t>(face[static_cast<std::size_t>(k)]));
        }
    }
    screen.locate(row, buttons[static_cast<std::size_t>(focus)].col + 2);
}

// Escape answers as the CANCEL button where there is one.
int cancel_button(const std::vector<ButtonFace>& buttons) {
    int result = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (upper(buttons[i].caption) == "CANCEL") result = static_cast<int>(i) + 1;
    }
    return result;
}

// Waits until a button of the row is pressed (Enter, Space, a click, or Escape for CANCEL);
// returns its number, or 0 for Escape without CANCEL.
template <typename Next>
int choose_button(ScreenBuffer& screen, const std::vector<ButtonFace>& buttons, int row,
                  Next next) {
    const int n = static_cast<int>(buttons.size());
    int focus = 0;
    for (;;) {
        draw_buttons(screen, buttons, row, focus);
        const std::optional<Event> got = next();
        if (!got) continue;
        const Event& ev = *got;
        if (ev.kind == Event::Kind::click) {
            if (ev.row != row) continue;
            int clicked = -1;
            for (int i = 0; i < n; ++i) {
                const ButtonFace& b = buttons[static_cast<std::size_t>(i)];
                if (ev.col >= b.col && ev.col < b.col + b.width) clicked = i + 1;
            }
            if (clicked > 0) return clicked;
            continue;
        }
        if (ev.kind != Event::Kind::key) continue;
        const std::string& k = ev.key;
        if (k == key::typed(key::enter) || k == " ") return focus + 1;
        if (k == key::typed(key::tab)) {
            focus = (focus + 1) % n;
        } else if (k == key::extended(key::scan_shift_tab)) {
            focus = (focus + n - 1) % n;
        } else if (k == key::typed(key::escape)) {
            return cancel_button(buttons);
        }
    }
}

}  // namespace

Button Console::choice_box(std::string_view message, const BoxPlace& at, std::string_view caption1,
                           std::string_view caption2, std::string_view caption3) {
    const auto [top, left, bottom, right] = at;
    std::vector<ButtonFace> buttons = buttons_of(caption1, caption2, caption3);
    if (!box_fits(buttons, top, left, bottom, right)) return Button::none;

    const ScreenBuffer::Grid saved = screen_.grid();
    const ScreenBuffer::Cursor saved_cursor = screen_.cursor();
    const Colour saved_fg = screen_.fg(), saved_bg = screen_.bg();

    const int inner = right - left - 1;
    const int button_row = bottom - 1;
    draw_frame(screen_, top, left, bottom, right);
    draw_message(screen_, message, top, left, inner, button_row);
    lay_out(buttons, left, inner);

    backend_.report_clicks(true);
    const int result = choose_button(screen_, buttons, button_row, [this] {
        bool got = false;
        Event ev = next_event(-1, got);
        return got ? std::optional<Event>(ev) : std::nullopt;
    });
    backend_.report_clicks(false);
    screen_.restore(saved);
    screen_.set_colour(saved_fg, saved_bg);
    screen_.set_cursor(saved_cursor);
    return static_cast<Button>(result);
}

}  // namespace quarvel::console
