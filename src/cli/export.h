// quarvel export: every record of the collection (or of named coin files) as CSV, JSON
// lines, a new SQLite database or a spreadsheet.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"
#include "exchange/record_rows.h"

namespace quarvel::cli {

enum class ExportFormat { csv, json, sqlite, xlsx };

struct ExportOptions {
    ExportFormat format = ExportFormat::csv;
    std::string output;              // -o; empty for stdout
    std::vector<std::string> files;  // empty for all
    bool with_blank = false;
    bool force = false;               // sqlite: replace an existing file
    bool output_is_terminal = false;  // standard output, where xlsx without -o would go
};

int run_export(const Context& ctx, const ExportOptions& options);

// The collection as the export read it, and what it passed over, for its summary:
// descriptions whose names are not plain coin-file names, and the blank records --with-blank
// would have kept.
struct ExportWalk {
    std::vector<CoinFile> files;
    std::vector<std::string> refused;
    long blank_left_out = 0;
};

// The records every format writes, one file at a time in master-file order, each with its
// record number as the screens count it (blank records left out still take their number).
void for_each_exported_record(
    const ExportOptions& o, ExportWalk& walk,
    const std::function<void(const CoinFile&, const exchange::FileColumns&)>& on_file,
    const std::function<void(const CoinFile&, const exchange::FileColumns&, int number,
                             const data::CoinRecord&)>& on_record);

Run setup_export(CLI::App& sub);

}  // namespace quarvel::cli
