// What the command line may know of the terminal its standard output goes to (whether there
// is one, and how wide it is), and the little it changes about the process's standard
// streams. Done here because only the data layer and the console make system calls, and the
// command line uses no console.
#pragma once

#include <optional>
#include <string>

namespace quarvel::data {

bool standard_output_is_terminal();
// Whether `path`, links followed, is the very file standard output writes to (`/dev/stdout`
// when standard output is redirected to a file).
bool is_standard_output(const std::string& path);
// The width in columns of the terminal standard output is, when it is one and says.
std::optional<int> standard_output_columns();

// A reader that goes away (`| head`) or a file past the size limit (`ulimit -f`) makes a
// write fail (EPIPE, EFBIG), which the command reports, instead of ending the process by a
// signal before it can remove its scratch files.
void ignore_output_signals();

// While one lives, what is written to standard error goes nowhere: for a library that prints
// its own lines about a failure the program then reports in its own words. Nothing is
// silenced when that cannot be arranged.
class SilencedStandardError {
  public:
    SilencedStandardError();
    ~SilencedStandardError();
    SilencedStandardError(const SilencedStandardError&) = delete;
    SilencedStandardError& operator=(const SilencedStandardError&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace quarvel::data
