// Where a subcommand's results go (data/output_file.h), for the collection and the streams
// of a Context: the same checks, writers and scratch files, made from what the command got.
#pragma once

#include <string>
#include <utility>

#include "cli/command.h"
#include "data/output_file.h"
#include "data/replace_file.h"

namespace quarvel::cli {

using data::output_buffer_size;
using data::OutputTarget;

// The collection folder, its settings and ctx.out, where every output of the command is
// checked and written.
data::OutputPlace output_place(const Context& ctx);

inline void refuse_collection_file(const Context& ctx, const std::string& path) {
    data::refuse_collection_file(output_place(ctx), path);
}
inline OutputTarget check_output(const Context& ctx, const std::string& path) {
    return data::check_output(output_place(ctx), path);
}

class Output : public data::Output {
  public:
    Output(const Context& ctx, const std::string& path) : data::Output(output_place(ctx), path) {}
};

class ScratchFile : public data::ScratchFile {
  public:
    ScratchFile(const Context& ctx, const std::string& path, Where where = Where::beside)
        : data::ScratchFile(output_place(ctx), path, where) {}
};

inline void put_in_place(const Context& ctx, const std::string& partial, const std::string& path) {
    data::put_in_place(ctx.fs, partial, path);
}
inline std::string partial_name(const std::string& path) {
    return data::fresh_scratch_name(path);
}
inline std::pair<std::string, int> create_partial(const Context& ctx, const std::string& path) {
    return data::create_scratch(ctx.fs, path);
}

}  // namespace quarvel::cli
