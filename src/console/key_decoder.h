// Turns the bytes a terminal sends (xterm, tmux and Linux console key sequences, SGR and
// X10 mouse reports, UTF-8 characters) into the program's key and click events.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace quarvel::console {

// Incremental: bytes may arrive split anywhere, so the start of a sequence is held until the
// rest comes. The caller says when no byte came within the escape delay; only then does a
// held lone ESC become the Escape key. A sequence that is not known is dropped whole.
class KeyDecoder {
  public:
    void feed(std::string_view bytes);
    // No further byte came within the escape delay: a held ESC is Escape, any other
    // unfinished sequence is dropped.
    void escape_timeout();
    // True while the start of a sequence is held waiting for more bytes.
    bool waiting() const { return !held_.empty() || skipping_; }
    // The next decoded event, oldest first.
    std::optional<Event> next();
    bool has_event() const { return !events_.empty(); }

  private:
    // How many bytes of `held_` make the next item, with its event; 0 when more are needed.
    struct Step {
        std::size_t used = 0;
        std::optional<Event> event;
    };
    static Step step(std::string_view s);
    static Step escape_step(std::string_view s);
    static Step ascii_step(unsigned char first);
    static Step utf8_step(std::string_view s);
    void decode();

    std::string held_;
    std::deque<Event> events_;
    // Set when a sequence grew too long to hold: its remaining parameter bytes and its
    // final byte are thrown away as they come.
    bool skipping_ = false;
};

// Decodes a complete burst of bytes, as though nothing came after it.
std::vector<Event> decode_keys(std::string_view bytes);

}  // namespace quarvel::console
