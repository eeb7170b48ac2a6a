// The one table of subcommands; a new one is one line here (see command_line.h).
#include "cli/init.h"

namespace quarvel::cli {

namespace {
constexpr Subcommand table[] = {
    {"init", "make a new, empty collection in DIR", setup_init},
};
}  // namespace

std::span<const Subcommand> subcommands() {
    return table;
}

}  // namespace quarvel::cli
