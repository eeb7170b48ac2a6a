// The real terminal through ncursesw: code page 437 shown as Unicode, the 16 PC colours, the
// 80x25 screen centred in a larger window, keys and mouse clicks decoded from raw bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/backend.h"

namespace quarvel::console {

// What the user set for the terminal; the program reads it and hands it over.
struct TerminalSettings {
    std::optional<std::string> term;          // TERM: the terminal type
    bool no_color = false;                    // NO_COLOR: highlights in reverse video instead
    std::optional<std::string> escape_delay;  // ESCDELAY: milliseconds, 0 to 10000
};

// Only one exists at a time: it owns the terminal and the SIGINT, SIGTERM, SIGHUP and
// SIGWINCH handlers. The destructor puts the terminal back as it found it.
class TerminalBackend : public Backend {
  public:
    // Throws std::runtime_error when the terminal cannot be set up (no TERM, not a terminal,
    // a second backend).
    explicit TerminalBackend(const TerminalSettings& settings);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const ScreenBuffer& screen) override;
    // Blocks in the kernel for at most `timeout_ms`. Clicks come as 1-based screen positions;
    // a resize redraws the screen and is reported as a resize event. Throws Interrupted once
    // SIGINT, SIGTERM or SIGHUP has arrived, or when the terminal has gone away.
    std::optional<Event> poll(int timeout_ms) override;
    void beep() override;
    // The terminal shows its own pointer all the time.
    void show_mouse(bool visible) override;
    void redraw() override;
    // Mouse reporting on while a box with buttons waits, off otherwise.
    void report_clicks(bool on) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

std::unique_ptr<Backend> make_terminal_backend(const TerminalSettings& settings);

// Puts the terminal back (mouse reporting off, normal mode) at once; for the program's exit
// and error paths. Safe to call more than once and when no backend exists. A backend left
// alive after it no longer draws.
void restore_terminal_now();

}  // namespace quarvel::console
