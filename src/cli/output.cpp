// A command's outputs are checked against the collection it was given.
#include "cli/output.h"

namespace quarvel::cli {

data::OutputPlace output_place(const Context& ctx) {
    return {ctx.fs, ctx.out, ctx.data_dir, ctx.settings()};
}

}  // namespace quarvel::cli
