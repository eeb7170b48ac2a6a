// One coin file a function works on: chosen by the selection, open as file #2 for as long
// as the function holds it, and closed on every way out (a return, the way back to the
// menu, a failure on its way to the error trap).
#pragma once

#include <optional>
#include <string_view>

#include "data/record_file.h"
#include "data/records.h"
#include "shell/screens.h"
#include "shell/session.h"

namespace quarvel::shell {

class OpenCoinFile {
  public:
    // Reads FileDescription `selected` of the master file and opens its coin file as #2.
    OpenCoinFile(Session& s, int selected);
    ~OpenCoinFile() { s_.close(slot); }
    OpenCoinFile(const OpenCoinFile&) = delete;
    OpenCoinFile& operator=(const OpenCoinFile&) = delete;

    static constexpr Slot slot = Slot::coin;  // its place in the file table
    data::RecordFile& file() { return s_.file(slot); }
    // Stores `fd` back at its place in the master file.
    void write_description() { s_.write_description(selected, fd); }

    const int selected;  // its FileDescription's place in the master file
    data::FileDescription fd;
    // What its screens show; the record count is the one the listing works with.
    Headings headings;

  private:
    Session& s_;
};

// The selection under `title`, then the chosen file opened; nullopt when the user left at
// the face-value question.
std::optional<OpenCoinFile> choose_coin_file(Session& s, std::string_view title);

}  // namespace quarvel::shell
