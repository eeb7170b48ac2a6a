// Keys as the program sees them: one character, or a zero character followed by the scan
// code of an extended key; and the events a backend delivers.
#pragma once

#include <optional>
#include <string>

namespace quarvel::console {

namespace key {
constexpr char enter = 13;
constexpr char escape = 27;
constexpr char tab = 9;
constexpr char backspace = 8;
constexpr char rubout = 127;  // what many terminals send for Backspace
constexpr char redraw = 12;   // Ctrl+L
constexpr int scan_up = 72;
constexpr int scan_down = 80;
constexpr int scan_left = 75;
constexpr int scan_right = 77;
constexpr int scan_home = 71;
constexpr int scan_end = 79;
constexpr int scan_delete = 83;
constexpr int scan_shift_tab = 15;
constexpr int scan_f1 = 59;
inline std::string extended(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}
// A key of one character, as keys arrive.
inline std::string typed(char c) {
    return std::string(1, c);
}
}  // namespace key

struct Event {
    enum class Kind { key, click, resize };
    Kind kind = Kind::key;
    std::string key;  // one character, or "\0" and a scan code
    int row = 0;      // of a click, 1-based screen position
    int col = 0;
};

}  // namespace quarvel::console
