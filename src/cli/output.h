// Where a subcommand's results go: stdout, or the file named by -o, written beside its
// final name and moved there only when complete.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/command.h"

namespace quarvel::cli {

class Output {
  public:
    // An empty path writes to ctx.out.
    Output(const Job& ctx, const std::string& path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::ostream& stream() { return file_ ? *file_ : ctx_.out; }
    void write(const std::string& chunk) {
        stream().write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    // Flushes and puts the file in place; throws CommandError 74 when writing failed.
    void finish();

  private:
    const Job& ctx_;
    std::string path_, partial_;
    std::optional<std::ofstream> file_;
    bool finished_ = false;
};

// A name beside `path` for writing before the final rename.
std::string partial_name(const std::string& path);

// Moves the finished `partial` to `path` so that a crash or a power cut leaves the old output
// or the whole new one, never a short one: flushed, renamed, its folder flushed. Throws
// CommandError 74 naming `path` and the reason.
void put_in_place(const Job& ctx, const std::string& partial, const std::string& path);

}  // namespace quarvel::cli
