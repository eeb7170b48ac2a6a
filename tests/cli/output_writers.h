// Every subcommand that writes a file given with -o, in every format, as one table the
// output tests and the durability proofs walk.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/export.h"
#include "cli/needed.h"
#include "cli/search.h"
#include "cli/stats.h"

namespace quarvel::testing {

// A workbook's members but the one that holds the time it was made, so two runs compare
// equal; what is no zip archive comes back as it is.
inline std::string workbook_content(const std::string& bytes) {
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        archive_read_free(a);
        return bytes;
    }
    std::string content;
    archive_entry* e = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e);
        if (name == "docProps/core.xml") continue;
        content += name + '\n';
        char buf[65536];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            content.append(buf, static_cast<std::size_t>(n));
        if (n < 0) status = ARCHIVE_FATAL;
    }
    archive_read_free(a);
    return status == ARCHIVE_EOF ? content : bytes;
}

struct OutputWriter {
    const char* name;
    bool streams;  // can write to a device or a FIFO (SQLite needs a file of its own)
    bool library;  // a library writes the file by name, past the seam
    std::function<int(const cli::Context&, const std::string& path)> run;
    // What two runs over the same collection give alike.
    std::function<std::string(const std::string& bytes)> content = [](const std::string& b) {
        return b;
    };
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
        {"export csv", true, false, export_as(cli::ExportFormat::csv)},
        {"export json", true, false, export_as(cli::ExportFormat::json)},
        {"export sqlite", false, true, export_as(cli::ExportFormat::sqlite)},
        {"export xlsx", true, true, export_as(cli::ExportFormat::xlsx), workbook_content},
        {"stats", true, false,
         [](const cli::Context& job, const std::string& path) {
             cli::StatsOptions o;
             o.output = path;
             return cli::run_stats(job, o);
         }},
        {"search", true, false,
         [](const cli::Context& job, const std::string& path) {
             cli::SearchOptions o;
             o.text = "1";
             o.format = cli::TableFormat::csv;
             o.output = path;
             return cli::run_search(job, o);
         }},
        {"needed", true, false,
         [](const cli::Context& job, const std::string& path) {
             cli::NeededOptions o;
             o.below = "71";
             o.output = path;
             return cli::run_needed(job, o);
         }},
    };
}

}  // namespace quarvel::testing
