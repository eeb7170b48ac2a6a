// The CSV inputs of import and revalue: the whole input read (a file through the file-system
// seam, or "-" for standard input) and its rows parsed by libcsv, each with the line it
// starts on.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"

namespace quarvel::exchange {

// What a CSV's rows go to.
class CsvRows {
  public:
    virtual ~CsvRows() = default;
    // The first row; `unreadable` when a line of it is not UTF-8 (reported already).
    virtual void header(long line, const std::vector<std::string>& fields, bool unreadable) = 0;
    // Every later row that is UTF-8.
    virtual void row(long line, const std::vector<std::string>& fields) = 0;
    // A line that cannot be read; `column` empty for the whole row.
    virtual void problem(long line, std::string column, std::string reason) = 0;
};

// Parses `text` (a byte-order mark at its start is skipped) into `rows`. Blanks are data. A
// malformed line ends the reading: it is reported, and false returned.
bool read_csv_rows(std::string_view text, CsvRows& rows);

// The whole of `input`: a file read through `fs`, or "-" for `standard_input` (none when
// null). A file that cannot be read is a data::Error naming `input`.
std::string read_input(data::FileSystem& fs, const std::string& input,
                       std::istream* standard_input);

}  // namespace quarvel::exchange
