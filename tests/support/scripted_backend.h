// The backend for tests: events queued by the test, every presented screen kept. When the
// program waits for input after the script has run out, it throws ScriptExhausted with the
// screen it was waiting on, so a test never hangs.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backend.h"

namespace quarvel::console {

struct ScriptExhausted : std::runtime_error {
    explicit ScriptExhausted(const std::string& screen)
        : std::runtime_error("script ran out of keys; screen:\n" + screen) {}
};

class ScriptedBackend : public Backend {
  public:
    void present(const ScreenBuffer& screen) override { last_ = screen; }
    std::optional<Event> poll(int timeout_ms) override;
    void beep() override { ++beeps_; }
    void show_mouse(bool visible) override { mouse_visible_ = visible; }
    void redraw() override { ++redraws_; }
    void report_clicks(bool on) override { clicks_reported_ = on; }

    // Queues the characters of `text`, one key each.
    void keys(std::string_view text);
    // Queues a line and its Enter.
    void line(std::string_view text);
    void extended(int scan);
    void click(int row, int col);
    // Queues an empty poll: a wait with a timeout that sees no key.
    void idle();
    // Queues a look at the screen: taken, under `name`, when the program next waits for an
    // event, so it shows what the user sees at that wait. Consumes no event.
    void snapshot(std::string name);

    struct Snapshot {
        std::string name;
        ScreenBuffer screen;
    };
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }

    int beeps() const { return beeps_; }
    bool mouse_visible() const { return mouse_visible_; }
    int redraws() const { return redraws_; }
    bool clicks_reported() const { return clicks_reported_; }
    // Whether clicks were reported at each wait for an event, in order.
    const std::vector<bool>& clicks_reported_at_polls() const { return reported_at_polls_; }
    std::size_t pending() const { return events_.size(); }
    // The timeout of the last wait for an event.
    int last_timeout() const { return last_timeout_; }
    const ScreenBuffer& last_presented() const { return last_; }
    // The screen the program draws on, set by the test harness so exhaustion can show it.
    void watch(const ScreenBuffer* screen) { watched_ = screen; }

  private:
    struct Item {
        bool idle = false;
        Event event;
        std::string snapshot;  // not empty: a look at the screen, no event
    };
    std::deque<Item> events_;
    ScreenBuffer last_;
    const ScreenBuffer* watched_ = nullptr;
    int beeps_ = 0;
    int last_timeout_ = -1;
    bool mouse_visible_ = false;
    int redraws_ = 0;
    bool clicks_reported_ = false;
    std::vector<bool> reported_at_polls_;
    std::vector<Snapshot> snapshots_;
};

}  // namespace quarvel::console
