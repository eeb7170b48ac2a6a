// quarvel export: every record of the collection (or of named coin files) as CSV, JSON
// lines or a new SQLite database.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace quarvel::cli {

enum class ExportFormat { csv, json, sqlite };

struct ExportOptions {
    ExportFormat format = ExportFormat::csv;
    std::string output;              // -o; empty for stdout
    std::vector<std::string> files;  // empty for all
    bool with_blank = false;
    bool force = false;  // sqlite: replace an existing file
};

int run_export(const Job& ctx, const ExportOptions& options);

}  // namespace quarvel::cli
