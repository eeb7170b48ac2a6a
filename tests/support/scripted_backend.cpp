// Scripted events for tests; running out of them fails the test with the screen in view.
#include "support/scripted_backend.h"

namespace quarvel::console {

// Plays back a queue that the test fills beforehand, handing out one entry per poll. Each poll
// first records its timeout and whether clicks are on, then takes the snapshots due, and only then
// returns an event, an empty result or throws.
std::optional<Event> ScriptedBackend::poll(int timeout_ms) {
    last_timeout_ = timeout_ms;
    reported_at_polls_.push_back(clicks_reported_);
    // Comes before the check for an empty queue, so snapshots queued last are still taken before
    // the throw.
    while (!events_.empty() && !events_.front().snapshot.empty()) {
        snapshots_.push_back({events_.front().snapshot, watched_ != nullptr ? *watched_ : last_});
        events_.pop_front();
    }
    if (events_.empty()) {
        throw ScriptExhausted(watched_ != nullptr ? watched_->to_text() : last_.to_text());
    }
    // Copied out because pop_front destroys the front item.
    Item item = events_.front();
    events_.pop_front();
    if (item.idle) return std::nullopt;
    return item.event;
}

void ScriptedBackend::keys(std::string_view text) {
    for (char c : text) events_.push_back({false, Event{Event::Kind::key, std::string(1, c)}, {}});
}

void ScriptedBackend::line(std::string_view text) {
    keys(text);
    keys("\r");
}

void ScriptedBackend::extended(int scan) {
    events_.push_back({false, Event{Event::Kind::key, key::extended(scan)}, {}});
}

void ScriptedBackend::click(int row, int col) {
    events_.push_back({false, Event{Event::Kind::click, {}, row, col}, {}});
}

void ScriptedBackend::idle() {
    events_.push_back({true, {}, {}});
}

void ScriptedBackend::snapshot(std::string name) {
    events_.push_back({false, {}, std::move(name)});
}

}  // namespace quarvel::console
