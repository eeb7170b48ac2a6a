// Options and help texts of the open-data subcommands; each hands its parsed options to
// the library function that does the work on the real file system.
#include "cli/open_data.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

#include "cli/backup.h"
#include "cli/check.h"
#include "cli/export.h"
#include "cli/import.h"
#include "cli/search.h"

namespace quarvel::cli {
namespace {

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : std::string(fallback);
}

// Runs `body` on the real file system with the command's streams.
template <typename Body>
int on_collection(Context& ctx, Body&& body) {
    auto fs = data::make_posix_file_system();
    Job job{ctx.data_dir, *fs, ctx.out, ctx.err, &std::cin};
    return body(job);
}

const std::map<std::string, TableFormat> table_formats = {
    {"table", TableFormat::table}, {"csv", TableFormat::csv}, {"json", TableFormat::json}};

// --format NAME, in any case, into `target`; anything else is a usage error that lists the
// names (an enum's numbers are not names a user should meet).
template <typename Format>
void add_format(CLI::App& sub, Format& target, const std::map<std::string, Format>& names,
                const std::string& help) {
    sub.add_option_function<std::string>(
           "--format", [&target, names](const std::string& name) { target = names.at(name); }, help)
        ->transform(CLI::IsMember(names, CLI::ignore_case))
        ->type_name("FORMAT");
}

}  // namespace

Run setup_export(CLI::App& sub) {
    auto o = std::make_shared<ExportOptions>();
    const std::map<std::string, ExportFormat> formats = {
        {"csv", ExportFormat::csv}, {"json", ExportFormat::json}, {"sqlite", ExportFormat::sqlite}};
    add_format(sub, o->format, formats, "csv (the default), json (JSON lines) or sqlite");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout (needed for sqlite)")
        ->type_name("FILE");
    sub.add_flag("--with-blank", o->with_blank, "export blank records too");
    sub.add_flag("--force", o->force, "sqlite: replace an existing database file");
    sub.add_option("FILENAME", o->files,
                   "coin files to export (default: every file the master file describes)");
    sub.footer("Example: quarvel export --format csv -o coins.csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        return on_collection(ctx, [&](Job& job) { return run_export(job, *o); });
    };
}

Run setup_import(CLI::App& sub) {
    auto o = std::make_shared<ImportOptions>();
    sub.add_option("CSV", o->input, "a CSV file with the export's header, or - for stdin")
        ->required();
    sub.add_option("--into", o->into, "add every row to this described coin file")
        ->type_name("FILENAME");
    sub.add_flag("--dry-run", o->dry_run,
                 "check every row and say what would be written; write nothing");
    sub.footer(
        "All or nothing: one bad row and nothing is written; each is reported as FILE:LINE: column "
        "NAME: reason.\n"
        "Without --into the header names a file column, even when every row leaves it empty.\n"
        "Example: quarvel import --dry-run coins.csv\n"
        "Into a new collection: quarvel export | quarvel import --data NEW -\nSee quarvel(1).");
    return [o](Context& ctx) {
        return on_collection(ctx, [&](Job& job) { return run_import(job, *o); });
    };
}

Run setup_check(CLI::App& sub) {
    sub.footer(
        "Exit status 0 when clean, 1 when something was found. Changes nothing.\n"
        "Example: quarvel check --data ~/coins\nSee quarvel(1).");
    return [](Context& ctx) {
        CheckOptions o;
        o.drive_folders = {setting("QUARVEL_DRIVE_A", "A"), setting("QUARVEL_DRIVE_B", "B")};
        return on_collection(ctx, [&](Job& job) { return run_check(job, o); });
    };
}

Run setup_backup(CLI::App& sub) {
    auto o = std::make_shared<BackupOptions>();
    sub.add_option("-o,--output", o->output,
                   "the archive (default: quarvel-backup-DATE-TIME.tar.gz here)")
        ->type_name("FILE.tar.gz");
    sub.footer("Example: quarvel backup -o coins.tar.gz\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->drive_a = setting("QUARVEL_DRIVE_A", "A");
        o->drive_b = setting("QUARVEL_DRIVE_B", "B");
        return on_collection(ctx, [&](Job& job) { return run_backup(job, *o); });
    };
}

Run setup_restore(CLI::App& sub) {
    auto o = std::make_shared<RestoreOptions>();
    sub.add_option("ARCHIVE", o->archive, "a backup made by quarvel backup")
        ->required()
        ->type_name("FILE.tar.gz");
    sub.footer(
        "Restores into the --data folder, which must be new or empty; every SHA-256 sum is checked "
        "first.\n"
        "Example: quarvel restore coins.tar.gz --data restored\nSee quarvel(1).");
    return [o](Context& ctx) {
        if (!ctx.data_dir_given)
            throw CommandError{status::usage, "name the new folder with --data DIR"};
        return on_collection(ctx, [&](Job& job) { return run_restore(job, *o); });
    };
}

Run setup_search(CLI::App& sub) {
    auto o = std::make_shared<SearchOptions>();
    sub.add_option("TEXT", o->text, "found in a date, variety, series or denomination, in any case")
        ->required();
    sub.add_option("--grade-below", o->grade_below,
                   "only grades below NN, as the checklist compares them")
        ->type_name("NN");
    sub.add_option("--face-value", o->face_value,
                   "only coin files of this face value, such as .5 or 25")
        ->type_name("V");
    add_format(sub, o->format, table_formats, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.footer("Example: quarvel search lincoln --grade-below 20\nSee quarvel(1).");
    return [o](Context& ctx) {
        return on_collection(ctx, [&](Job& job) { return run_search(job, *o); });
    };
}

Run setup_stats(CLI::App& sub) {
    auto o = std::make_shared<StatsOptions>();
    add_format(sub, o->format, table_formats, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.footer(
        "The bar chart fits COLUMNS (80 when unset).\nExample: quarvel stats --format csv\nSee "
        "quarvel(1).");
    return [o](Context& ctx) {
        const int columns = std::atoi(setting("COLUMNS", "80").c_str());
        o->columns = columns > 0 ? columns : 80;
        return on_collection(ctx, [&](Job& job) { return run_stats(job, *o); });
    };
}

}  // namespace quarvel::cli
