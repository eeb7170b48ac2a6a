// A backend that runs a hook each time the program is about to wait for the user: the point
// where whatever the last key started is done.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "console/backend.h"

namespace quarvel::console {

class WaitHookBackend : public Backend {
  public:
    WaitHookBackend(Backend& inner, std::function<void()> before_wait)
        : inner_(inner), before_wait_(std::move(before_wait)) {}

    void present(const ScreenBuffer& screen) override { inner_.present(screen); }
    std::optional<Event> poll(int timeout_ms) override {
        before_wait_();
        return inner_.poll(timeout_ms);
    }
    void beep() override { inner_.beep(); }
    void show_mouse(bool visible) override { inner_.show_mouse(visible); }
    void redraw() override { inner_.redraw(); }
    void report_clicks(bool on) override { inner_.report_clicks(on); }

  private:
    Backend& inner_;
    std::function<void()> before_wait_;
};

}  // namespace quarvel::console
