// The terminal check, apart from the backend: term.h defines macros (lines, columns) that
// would clash with its names.
#include "console/terminal_check.h"

#include <unistd.h>

// clang-format off
#include <ncurses.h>
#include <term.h>
// clang-format on

namespace quarvel::console {

std::string terminal_refusal(const std::optional<std::string>& term) {
    if (::isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
    if (::isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
    if (!term || term->empty()) return "TERM is not set";
    int status = 0;
    if (setupterm(term->c_str(), STDOUT_FILENO, &status) != OK) {
        return "TERM=" + *term + " is not a terminal type known here";
    }
    const auto has = [](const char* name) {
        const char* text = tigetstr(name);
        // tigetstr says "not a string capability" with the address -1, and only a cast can
        // name it.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return text != nullptr && text != reinterpret_cast<const char*>(-1);
    };
    const bool able = has("cup") && has("clear");
    del_curterm(cur_term);
    if (!able) return "TERM=" + *term + " cannot place the cursor or clear the screen";
    return {};
}

}  // namespace quarvel::console
