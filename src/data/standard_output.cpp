// The terminal behind standard output, through ioctl.
#include "data/standard_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace quarvel::data {

bool standard_output_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

std::optional<int> standard_output_columns() {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return static_cast<int>(size.ws_col);
}

}  // namespace quarvel::data
