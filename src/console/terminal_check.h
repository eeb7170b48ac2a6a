// Whether the terminal program can draw its screen here, asked before anything else runs.
#pragma once

#include <optional>
#include <string>

namespace quarvel::console {

// Why the screen cannot be drawn here, or empty when it can: standard input and output must
// be a terminal, and `term` (TERM) must name one that can place the cursor and clear the
// screen. Touches no file but the terminal description.
std::string terminal_refusal(const std::optional<std::string>& term);

}  // namespace quarvel::console
