// The collection as a workbook: a coins sheet with the CSV's columns (texts as texts, amounts
// as numbers, a frozen header with a filter) and a series sheet with the per-series figures
// stats prints.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "data/file_system.h"
#include "exchange/export_walk.h"

namespace quarvel::exchange {

// Writes the workbook of `walk` at `file`, the library's own scratch files in `folder`: both
// in a folder only this user may enter, since the library opens them by name and follows a
// link. A failure is a data::Error naming `shown` (the output as the user gave it), with exit
// status 74 and the system's reason where there is one; a walk of more records than a sheet
// holds is refused with exit status 65 before the workbook is finished.
void write_workbook(ExportWalk& walk, const std::string& file, const std::string& folder,
                    const std::string& shown);

// For an output that is not a file (standard output, a device, a FIFO): the workbook made in
// a fresh folder of its own in `temporary` (mode 0700, removed with all in it), then handed
// to `write` in chunks of `chunk` bytes, as a shell redirection would take it.
void stream_workbook(data::FileSystem& fs, const std::string& temporary, ExportWalk& walk,
                     std::size_t chunk, const std::function<void(std::string_view)>& write);

}  // namespace quarvel::exchange
