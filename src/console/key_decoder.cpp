// Key sequence decoding for the terminal backend; pure, so it is tested by a table.
#include "console/key_decoder.h"

#include <charconv>
#include <cstdint>

#include "rules/cp437.h"

namespace quarvel::console {

namespace {

constexpr char esc = '\x1b';
// No key or mouse report comes near this; a longer run is noise to be skipped.
constexpr std::size_t max_sequence = 64;

constexpr int scan_page_up = 73;
constexpr int scan_page_down = 81;
constexpr int scan_insert = 82;
constexpr int scan_f11 = 133;
constexpr int scan_f12 = 134;

Event key_event(std::string key) {
    return Event{Event::Kind::key, std::move(key), 0, 0};
}
Event extended_event(int scan) {
    return key_event(key::extended(scan));
}
Event click_event(int row, int col) {
    return Event{Event::Kind::click, {}, row, col};
}

bool is_parameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3F;
}
// Intermediate bytes are treated as finals: terminals never send them in key sequences,
// but rxvt ends some with '$'.
bool is_final(unsigned char c) {
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x40 && c <= 0x7E);
}

// The numbers of "n;n;n"; empty fields are 0. Nullopt when anything else is there.
std::optional<std::vector<int>> numbers(std::string_view params) {
    std::vector<int> out;
    while (true) {
        const std::size_t semicolon = params.find(';');
        const std::string_view field = params.substr(0, semicolon);
        int value = 0;
        if (!field.empty()) {
            const auto [end, ec] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            if (ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
        }
        out.push_back(value);
        if (semicolon == std::string_view::npos) return out;
        params.remove_prefix(semicolon + 1);
    }
}

// A press of the left button, with or without Shift, Alt or Ctrl; not a release, a drag
// or the wheel.
bool is_left_press(int button) {
    return button >= 0 && (button & ~(4 | 8 | 16)) == 0;
}

// Final letters shared by CSI and SS3 forms: arrows, Home, End, F1 to F4.
std::optional<Event> letter_key(char final) {
    switch (final) {
        case 'A':
            return extended_event(key::scan_up);
        case 'B':
            return extended_event(key::scan_down);
        case 'C':
            return extended_event(key::scan_right);
        case 'D':
            return extended_event(key::scan_left);
        case 'H':
            return extended_event(key::scan_home);
        case 'F':
            return extended_event(key::scan_end);
        case 'P':
            return extended_event(key::scan_f1);
        case 'Q':
            return extended_event(key::scan_f1 + 1);
        case 'R':
            return extended_event(key::scan_f1 + 2);
        case 'S':
            return extended_event(key::scan_f1 + 3);
        default:
            return std::nullopt;
    }
}

// ESC [ n ~ keys; modifiers after a ';' are ignored.
std::optional<Event> tilde_key(int n) {
    switch (n) {
        case 1:
        case 7:
            return extended_event(key::scan_home);
        case 2:
            return extended_event(scan_insert);
        case 3:
            return extended_event(key::scan_delete);
        case 4:
        case 8:
            return extended_event(key::scan_end);
        case 5:
            return extended_event(scan_page_up);
        case 6:
            return extended_event(scan_page_down);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return extended_event(key::scan_f1 + (n - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return extended_event(key::scan_f1 + 5 + (n - 17));
        case 23:
            return extended_event(scan_f11);
        case 24:
            return extended_event(scan_f12);
        default:
            return std::nullopt;
    }
}

std::optional<Event> csi_event(std::string_view params, char final) {
    if (!params.empty() && params.front() == '<') {
        const auto fields = numbers(params.substr(1));
        if (final != 'M' || !fields || fields->size() != 3) return std::nullopt;
        const int button = (*fields)[0];
        if (!is_left_press(button)) return std::nullopt;
        return click_event((*fields)[2], (*fields)[1]);
    }
    const auto fields = numbers(params);
    if (!fields) return std::nullopt;
    if (final == '~') return tilde_key(fields->front());
    // Bare, or "1;m" with a modifier.
    if (!params.empty() && fields->front() != 1) return std::nullopt;
    if (final == 'Z') return extended_event(key::scan_shift_tab);
    return letter_key(final);
}

std::optional<Event> ss3_event(std::string_view params, char final) {
    if (!numbers(params)) return std::nullopt;
    if (final == 'M') return key_event(key::typed(key::enter));  // keypad Enter
    return letter_key(final);
}

}  // namespace

// ESC and what follows it: a quick Escape, an X10 mouse report, a Linux console function
// key, or a CSI or SS3 sequence.
KeyDecoder::Step KeyDecoder::escape_step(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() < 2) return {};
    const char kind = s[1];
    if (kind != '[' && kind != 'O') {
        // ESC then an ordinary key: a quick Escape followed by that key, which then
        // decodes on its own.
        return {1, key_event(key::typed(key::escape))};
    }
    if (s.size() < 3) return {};
    if (kind == '[' && s[2] == 'M') {
        // X10 mouse: button, column and row, each plus 32.
        if (s.size() < 6) return {};
        const int button = byte(3) - 32;
        const int col = byte(4) - 32;
        const int row = byte(5) - 32;
        if (is_left_press(button) && col > 0 && row > 0) return {6, click_event(row, col)};
        return {6, std::nullopt};
    }
    if (kind == '[' && s[2] == '[') {
        // Linux console F1 to F5: ESC [ [ A to E.
        if (s.size() < 4) return {};
        const char letter = s[3];
        if (letter >= 'A' && letter <= 'E') {
            return {4, extended_event(key::scan_f1 + (letter - 'A'))};
        }
        return {is_final(byte(3)) ? std::size_t{4} : std::size_t{3}, std::nullopt};
    }
    std::size_t j = 2;
    while (j < s.size() && is_parameter(byte(j))) ++j;
    if (j == s.size()) return {};
    if (!is_final(byte(j))) return {j, std::nullopt};  // broken off by a control byte
    const std::string_view params = s.substr(2, j - 2);
    return {j + 1, kind == '[' ? csi_event(params, s[j]) : ss3_event(params, s[j])};
}

KeyDecoder::Step KeyDecoder::ascii_step(unsigned char first) {
    switch (first) {
        case '\r':
        case '\n':
            return {1, key_event(key::typed(key::enter))};
        case key::rubout:
        case key::backspace:
            return {1, key_event(key::typed(key::backspace))};
        // A lone zero would read as the first half of an extended key.
        case 0x00:
            return {1, std::nullopt};
        default:
            return {1, key_event(std::string(1, static_cast<char>(first)))};
    }
}

// A UTF-8 character becomes its code page 437 byte; one that has none, or a malformed
// sequence, is dropped.
KeyDecoder::Step KeyDecoder::utf8_step(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    char32_t code_point = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code_point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code_point = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code_point = first & 0x07;
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= s.size()) return {};
        if ((byte(k) & 0xC0) != 0x80) return {k, std::nullopt};
        code_point = (code_point << 6) | (byte(k) & 0x3F);
    }
    const bool overlong =
        (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (overlong || surrogate || code_point > 0x10FFFF) return {length, std::nullopt};
    const auto cp437 = rules::unicode_to_cp437(code_point);
    if (!cp437 || *cp437 < 0x80) return {length, std::nullopt};  // C1 controls and the like
    return {length, key_event(std::string(1, static_cast<char>(*cp437)))};
}

KeyDecoder::Step KeyDecoder::step(std::string_view s) {
    const auto first = static_cast<unsigned char>(s[0]);
    if (first == esc) return escape_step(s);
    if (first < 0x80) return ascii_step(first);
    return utf8_step(s);
}

void KeyDecoder::decode() {
    std::size_t pos = 0;
    while (pos < held_.size()) {
        if (skipping_) {
            const auto c = static_cast<unsigned char>(held_[pos]);
            if (is_parameter(c)) {
                ++pos;
                continue;
            }
            skipping_ = false;
            if (is_final(c)) ++pos;
            continue;
        }
        const Step s = step(std::string_view(held_).substr(pos));
        if (s.used == 0) {
            if (held_.size() - pos > max_sequence) {
                // Too long for any real sequence: the rest of it goes too.
                pos = held_.size();
                skipping_ = true;
            }
            break;
        }
        if (s.event) events_.push_back(*s.event);
        pos += s.used;
    }
    held_.erase(0, pos);
}

void KeyDecoder::feed(std::string_view bytes) {
    held_.append(bytes);
    decode();
}

void KeyDecoder::escape_timeout() {
    if (held_.size() == 1 && held_[0] == esc) events_.push_back(key_event(key::typed(key::escape)));
    held_.clear();
    skipping_ = false;
}

std::optional<Event> KeyDecoder::next() {
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

std::vector<Event> decode_keys(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.escape_timeout();
    std::vector<Event> out;
    while (auto e = decoder.next()) out.push_back(std::move(*e));
    return out;
}

}  // namespace quarvel::console
