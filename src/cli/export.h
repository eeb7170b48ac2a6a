// quarvel export: every record of the collection (or of named coin files) as CSV, JSON
// lines, a new SQLite database or a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"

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

Run setup_export(CLI::App& sub);

}  // namespace quarvel::cli
