// Where printed lines go: the printer file, opened through the file-system seam, or a
// printer command whose messages go to the log.
#pragma once

#include <string>

#include "console/printer.h"
#include "data/file_system.h"
#include "data/settings.h"
#include "shell/log.h"

namespace quarvel::shell {

struct Settings;

inline constexpr const char* default_printer_file = data::default_printer_file;

// "|command" pipes each job to the command. A path the user set is appended to as it
// stands: a link is followed, a device or a FIFO with a reader is written to. The default
// PRINTER.TXT in the collection folder is only ever a regular file of its own: a link or
// anything else of that name is error 75, so printing never writes where a planted link
// points. Either way a file of the collection (the master file, a coin file, a drive
// folder's archives, under any name or link that reaches one) is error 75 and is left as
// it was.
console::Printer::SinkFactory printer_sinks(data::FileSystem& fs, const Settings& settings,
                                            Log& log);

}  // namespace quarvel::shell
