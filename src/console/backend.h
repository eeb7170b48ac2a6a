// What the console needs from a terminal: show the screen, deliver key and mouse events,
// beep and show or hide the mouse pointer. The ncursesw terminal and the scripted test
// backend implement it.
#pragma once

#include <optional>

#include "console/keys.h"
#include "console/screen_buffer.h"

namespace quarvel::console {

class Backend {
  public:
    virtual ~Backend() = default;
    // Makes the terminal show `screen` (only what changed need be sent).
    virtual void present(const ScreenBuffer& screen) = 0;
    // Waits at most `timeout_ms` (negative: without limit) for the next event.
    virtual std::optional<Event> poll(int timeout_ms) = 0;
    virtual void beep() = 0;
    virtual void show_mouse(bool visible) = 0;
    // Draws the whole screen again, whatever the terminal is believed to show (Ctrl+L).
    virtual void redraw() {}
    // Mouse clicks are reported only while a box with buttons waits for one, so the user
    // can select and copy text with the mouse on every other screen.
    virtual void report_clicks(bool) {}
};

// Thrown out of poll() when the program must end at once (SIGINT, SIGTERM, SIGHUP): it
// unwinds between records, so no record is left half written.
struct Interrupted {
    int signal_number;
};

}  // namespace quarvel::console
