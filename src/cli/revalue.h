// `quarvel revalue`: new values for records, from a price list or by a percentage; checked in
// full before anything is written, then written all at once.
#pragma once

#include "cli/command_line.h"
#include "exchange/revaluation.h"

namespace quarvel::cli {

// What the engine is asked, and whether to write it; "-" reads ctx.in.
struct RevalueOptions : exchange::RevalueRequest {
    // Not an aggregate: GCC 12 takes `= {}` of one with a base for a maybe-uninitialised use.
    RevalueOptions() = default;
    bool dry_run = false;
};

int run_revalue(const Context& ctx, const RevalueOptions& options);

Run setup_revalue(CLI::App& sub);

}  // namespace quarvel::cli
