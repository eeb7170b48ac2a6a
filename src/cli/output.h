// Where a subcommand's results go (data/output_file.h), for the collection and the streams
// of a Context: the same checks, writers and scratch files, made from what the command got.
#pragma once

#include <string>

#include "cli/command.h"
#include "data/output_file.h"

namespace quarvel::cli {

// The collection folder, its settings and ctx.out, where every output of the command is
// checked and written.
data::OutputPlace output_place(const Context& ctx);

class Output : public data::Output {
  public:
    Output(const Context& ctx, const std::string& path) : data::Output(output_place(ctx), path) {}
};

}  // namespace quarvel::cli
