// The log that says why a number showed: one line per event of a run (its start, each
// function entered, each error the trap shows, the printer command's messages, its end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "data/failure.h"
#include "data/file_system.h"

namespace quarvel::shell {

// Lines read TIME<TAB>DIR<TAB>FUNCTION<TAB>EVENT, and for an error
// <TAB>error N<TAB>PATH<TAB>REASON after them. A log that cannot be written is dropped
// without a word: it never changes what the program does.
class Log {
  public:
    // Past this the log is renamed to NAME.1 (replacing the one before) and begun afresh; a
    // log another program rotated meanwhile is followed to its new file instead.
    static constexpr std::uint64_t rotate_at = 1 << 20;

    // A log that writes nowhere.
    Log() = default;
    // Appends to `path` through `fs`; its folder is made (mode 0700) when missing and the
    // file is 0600. A folder or a file that is not the user's own, or that group or others
    // may write, leaves the log out. `dir` is the collection folder every line names.
    Log(data::FileSystem& fs, const console::Clock& clock, std::string path, std::string dir);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // One event of `function` ("" for the program as a whole).
    void event(std::string_view function, std::string_view text) noexcept;
    // An error the trap showed: its number, the file or folder, and why.
    void error(std::string_view function, int number, std::string_view path,
               std::string_view reason) noexcept;

    // The function the user is in, under which the printer command's messages are logged.
    void set_function(std::string name) noexcept { function_ = std::move(name); }
    const std::string& function() const { return function_; }
    bool writing() const { return handle_ >= 0; }

  private:
    void write(std::string_view function, std::string_view rest) noexcept;
    void open_file();
    void close_file() noexcept;

    data::FileSystem* fs_ = nullptr;
    const console::Clock* clock_ = nullptr;
    std::string path_;
    std::string dir_;
    std::string function_;
    int handle_ = -1;
};

// Where the log lives: $XDG_STATE_HOME/quarvel/quarvel.log, else under HOME's
// .local/state; "" when neither names an absolute folder (a relative XDG_STATE_HOME is
// ignored, as the base-directory rules ask). Arguments are the variables' values or null.
std::string log_path(const char* xdg_state_home, const char* home);

}  // namespace quarvel::shell
