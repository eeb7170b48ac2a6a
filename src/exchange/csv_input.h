// The CSV inputs of import and revalue: the whole input read (a file through the file-system
// seam, or "-" for standard input) and its rows parsed by libcsv, each with the line it
// starts on.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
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

// A row's fields by the column each header field named: `position[c]` is column c's field in
// the header, -1 for a column the header lacks. A row of another width than the header's is
// reported to `rows` and gives nothing: a field out of place would be read as another column.
template <std::size_t N>
std::optional<std::array<std::optional<std::string>, N>> fields_by_column(
    long line, const std::vector<std::string>& fields, std::size_t header_width,
    const std::array<int, N>& position, CsvRows& rows) {
    if (fields.size() != header_width) {
        rows.problem(line, "",
                     "the row has " + std::to_string(fields.size()) + " fields, the header " +
                         std::to_string(header_width));
        return std::nullopt;
    }
    std::array<std::optional<std::string>, N> by_column;
    for (std::size_t c = 0; c < N; ++c) {
        if (position[c] >= 0) by_column[c] = fields[static_cast<std::size_t>(position[c])];
    }
    return by_column;
}

// Parses `text` (a byte-order mark at its start is skipped) into `rows`. Blanks are data. A
// malformed line ends the reading: it is reported, and false returned.
bool read_csv_rows(std::string_view text, CsvRows& rows);

// The whole of `input`: a file read through `fs`, or "-" for `standard_input` (none when
// null). A file that cannot be read is a data::Error naming `input`.
std::string read_input(data::FileSystem& fs, const std::string& input,
                       std::istream* standard_input);

}  // namespace quarvel::exchange
