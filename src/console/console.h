// The program's view of the platform: one screen, the keyboard with line input, the beep,
// the mouse pointer and the ChoiceBox. Written once above the backend, so tests and the
// terminal behave alike.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/screen_buffer.h"

namespace quarvel::console {

// A printer, disk or device failure below the program, carrying the errno the platform gave;
// the shell turns it into the program's error number.
struct DeviceFailure {
    int errno_value;
    // The device reported a fault of its own (a printer command that failed), whatever the
    // system call that met it said.
    bool device_fault = false;
};

// The button a box was left by, in the order of the captions; none for Escape without a
// CANCEL button.
enum class Button { none, first, second, third };
// Where a box stands on the screen, its frame included.
struct BoxPlace {
    int top, left, bottom, right;
};

class Console {
  public:
    explicit Console(Backend& backend) : backend_(backend) {}

    ScreenBuffer& screen() { return screen_; }
    const ScreenBuffer& screen() const { return screen_; }

    // Screen output, as ScreenBuffer does it.
    void locate(int row, int col) { screen_.locate(row, col); }
    void colour(Colour fg, Colour bg) { screen_.set_colour(fg, bg); }
    void fg(Colour fg) { screen_.set_fg(fg); }
    void bg(Colour bg) { screen_.set_bg(bg); }
    void border(Colour b) { screen_.set_border(b); }
    void stand_out(bool on) { screen_.set_stand_out(on); }
    void clear() { screen_.clear(); }
    void print(std::string_view text) { screen_.print(text); }
    void newline() { screen_.newline(); }
    void tab(int col) { screen_.tab(col); }
    // Prints at a place: locate then print.
    void print_at(int row, int col, std::string_view text);

    // The next key, waiting at most `timeout_ms` (negative: until one comes); empty when
    // none came. Mouse clicks are not keys and are dropped here; Ctrl+L redraws the screen
    // and is no key either.
    std::string read_key(int timeout_ms = -1);
    // Reads one line with echo at the cursor in the current colour, ended by Enter (which
    // is not part of it) wherever the editing position stands. Left, Right, Home and End
    // move within the text, a character typed is put in at that position, Backspace takes
    // back the character before it and Delete the one under it; Escape clears the line;
    // other control and extended keys are ignored. At most 255 characters. Nothing is
    // trimmed. The cursor then moves to the next line.
    std::string read_line();

    void beep();
    void show_mouse() { backend_.show_mouse(true); }
    void hide_mouse() { backend_.show_mouse(false); }

    // The modal ChoiceBox: returns the chosen button, or none for Escape without a CANCEL
    // button and for a box that cannot be shown. The screen under it is restored when it
    // closes.
    Button choice_box(std::string_view message, const BoxPlace& at, std::string_view caption1,
                      std::string_view caption2, std::string_view caption3);

    // A long listing's progress display: shows the screen when the last showing is a frame
    // old (about 20 ms), so a thousand lines scroll by without a thousand terminal frames.
    // Every wait for a key shows the screen as it is, whatever this skipped.
    void show_progress();

  private:
    Event next_event(int timeout_ms, bool& got);

    Backend& backend_;
    ScreenBuffer screen_;
    std::chrono::steady_clock::time_point last_shown_{};
};

}  // namespace quarvel::console
