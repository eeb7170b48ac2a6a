// Every subcommand that writes a file given with -o, as one table the output tests and the
// durability proofs walk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/export.h"
#include "cli/search.h"

namespace quarvel::testing {

struct OutputWriter {
    const char* name;
    bool streams;  // can write to a device or a FIFO (SQLite needs a file of its own)
    std::function<int(const cli::Context&, const std::string& path)> run;
};

inline std::vector<OutputWriter> output_writers() {
    auto export_as = [](cli::ExportFormat format) {
        return [format](const cli::Context& job, const std::string& path) {
            cli::ExportOptions o;
            o.format = format;
            o.output = path;
            o.force = true;
            return cli::run_export(job, o);
        };
    };
    return {
        {"export csv", true, export_as(cli::ExportFormat::csv)},
        {"export json", true, export_as(cli::ExportFormat::json)},
        {"export sqlite", false, export_as(cli::ExportFormat::sqlite)},
        {"stats", true,
         [](const cli::Context& job, const std::string& path) {
             cli::StatsOptions o;
             o.output = path;
             return cli::run_stats(job, o);
         }},
        {"search", true,
         [](const cli::Context& job, const std::string& path) {
             cli::SearchOptions o;
             o.text = "1";
             o.format = cli::TableFormat::csv;
             o.output = path;
             return cli::run_search(job, o);
         }},
    };
}

}  // namespace quarvel::testing
