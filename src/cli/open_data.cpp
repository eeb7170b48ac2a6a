// Options and help texts of the open-data subcommands; each hands its parsed options to
// the library function that does the work on the real file system.
#include "cli/open_data.h"

#include <CLI/CLI.hpp>
#include <map>
#include <memory>

#include "backups/backups_folder.h"
#include "cli/backup.h"
#include "cli/check.h"
#include "cli/export.h"
#include "cli/import.h"
#include "cli/needed.h"
#include "cli/restore_file.h"
#include "cli/search.h"
#include "data/standard_output.h"

namespace quarvel::cli {

int terminal_columns(const Context& ctx) {
    const std::string columns = ctx.settings().columns.value_or("");
    if (!columns.empty() && columns.size() <= 6 &&
        columns.find_first_not_of("0123456789") == std::string::npos) {
        const int n = std::stoi(columns);
        if (n >= 40) return n;
    }
    if (const std::optional<int> width = data::standard_output_columns()) return *width;
    return 80;
}

namespace {

// restore --latest: the backups of --from, else of the collection every command takes
// without --data (the --data folder is the new one being filled).
std::string from_folder(const Context& ctx, const std::string& from) {
    if (!from.empty()) return from;
    Context rule = ctx;
    rule.data_dir_given = false;
    choose_data_folder(rule);
    return rule.data_dir;
}

// Shared by search, stats and needed. The keys are the exact spellings that add_format looks up,
// so a new format needs its name here before any of the three accepts it.
const std::map<std::string, TableFormat> table_formats = {
    {"table", TableFormat::table}, {"csv", TableFormat::csv}, {"json", TableFormat::json}};

// --format NAME, in any case, into `target`; anything else is a usage error that lists the
// names (an enum's numbers are not names a user should meet).
template <typename Format>
void add_format(CLI::App& sub, Format& target, const std::map<std::string, Format>& names,
                const std::string& help) {
    // The transform runs before the callback: it rejects unknown names and rewrites the input to
    // the map's own spelling, so "CSV" becomes "csv" and names.at finds it. The map is captured by
    // value because a caller's may be a local, as in setup_export; the target is captured by
    // reference and must outlive parsing. Without --format the callback does not run and the
    // struct's default stays.
    sub.add_option_function<std::string>(
           "--format", [&target, names](const std::string& name) { target = names.at(name); }, help)
        ->transform(CLI::IsMember(names, CLI::ignore_case))
        ->type_name("FORMAT");
}

}  // namespace

void add_table_format(CLI::App& sub, TableFormat& target, const std::string& help) {
    add_format(sub, target, table_formats, help);
}

Run setup_export(CLI::App& sub) {
    auto o = std::make_shared<ExportOptions>();
    const std::map<std::string, ExportFormat> formats = {{"csv", ExportFormat::csv},
                                                         {"json", ExportFormat::json},
                                                         {"sqlite", ExportFormat::sqlite},
                                                         {"xlsx", ExportFormat::xlsx}};
    add_format(sub, o->format, formats,
               "csv (the default), json (JSON lines), sqlite or xlsx (a spreadsheet)");
    sub.add_option(
           "-o,--output", o->output,
           "write to FILE instead of stdout (needed for sqlite, and for xlsx on a terminal)")
        ->type_name("FILE");
    sub.add_flag("--with-blank", o->with_blank, "export blank records too");
    sub.add_flag("--force", o->force, "sqlite: replace an existing database file");
    sub.add_option("FILENAME", o->files,
                   "coin files to export (default: every file the master file describes)");
    sub.footer(
        "Blank records left out are counted on stderr.\n"
        "Example: quarvel export --format csv -o coins.csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        // Asked when the command runs, and always about stdout, whether or not -o names a file.
        o->output_is_terminal = data::standard_output_is_terminal();
        return run_export(ctx, *o);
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
    sub.add_flag("--allow-duplicates", o->allow_duplicates,
                 "add rows equal to records their coin file holds already");
    sub.footer(
        "All or nothing: one bad row and nothing is written; each is reported as FILE:LINE: column "
        "NAME: reason.\n"
        "Without --into the header names a file column, even when every row leaves it empty;\n"
        "a row with an empty file goes into the coin file its description matches.\n"
        "A row equal to a record already there stops the import (65) unless "
        "--allow-duplicates.\n"
        "Example: quarvel import --dry-run coins.csv\n"
        "Into a new collection: quarvel export | quarvel import --data NEW -\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        o->drive_folders = {settings.drive_a, settings.drive_b};
        return run_import(ctx, *o);
    };
}

Run setup_check(CLI::App& sub) {
    sub.footer(
        "Exit status 0 when clean, 1 when something was found. Changes nothing.\n"
        "Example: quarvel check --data ~/coins\nSee quarvel(1).");
    return [](Context& ctx) {
        CheckOptions o;
        const data::Settings settings = ctx.settings();
        o.drive_folders = {settings.drive_a, settings.drive_b};
        return run_check(ctx, o);
    };
}

Run setup_backup(CLI::App& sub) {
    auto o = std::make_shared<BackupOptions>();
    sub.add_option("-o,--output", o->output,
                   "the archive (default: quarvel-backup-DATE-TIME-manual.tar.gz in the "
                   "collection's backups folder)")
        ->type_name("FILE.tar.gz");
    sub.footer(
        "Example: quarvel backup -o coins.tar.gz\nquarvel backups lists those in the backups "
        "folder.\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        BackupOptions chosen = *o;
        chosen.drive_a = settings.drive_a;
        chosen.drive_b = settings.drive_b;
        if (chosen.output == "-")
            throw CommandError{status::usage,
                               "-o -: a backup is read back after it is written, so it cannot go "
                               "to standard output; name a file"};
        if (chosen.output.empty())
            chosen.output =
                with_statuses([&] { return backups::manual_backup_path(ctx.env, ctx.data_dir); });
        return run_backup(ctx, chosen);
    };
}

Run setup_restore(CLI::App& sub) {
    auto o = std::make_shared<RestoreOptions>();
    auto latest = std::make_shared<bool>(false);
    auto from = std::make_shared<std::string>();
    auto one = std::make_shared<RestoreFileOptions>();
    sub.add_option("ARCHIVE", o->archive,
                   "a backup made by quarvel backup; with --file, a BACKUP: N is the Nth of "
                   "quarvel backups (1 the newest), anything else a path")
        ->type_name("FILE.tar.gz");
    sub.add_flag("--latest", *latest,
                 "the newest backup in the backups folder of the --from collection");
    sub.add_option("--from", *from,
                   "with --latest: the collection folder (default: the one quarvel opens "
                   "without --data)")
        ->type_name("DIR");
    sub.add_option("--file", one->name,
                   "put this one coin file and its description back into the --data "
                   "collection (default BACKUP: the newest that holds it)")
        ->type_name("NAME");
    sub.add_option("--as", one->as,
                   "with --file: the name it comes back under when NAME holds another series "
                   "now (default: the next name of the file-name rule)")
        ->type_name("NEWNAME");
    sub.add_flag("--replace", one->replace,
                 "with --file: put the backup's records in place of other records of the same "
                 "series");
    sub.footer(
        "Restores into the --data folder, which must be new or empty; every SHA-256 sum is checked "
        "first.\n"
        "With --file, one coin file comes back into the collection instead: nothing is written "
        "when\nit holds those records already; exit status 1 when no backup holds it, 73 for "
        "other\nrecords of the same series without --replace.\n"
        "Example: quarvel restore coins.tar.gz --data restored\n"
        "         quarvel restore --latest --from ~/coins --data restored\n"
        "         quarvel restore --file 000010A2\nSee quarvel(1).");
    return [o, latest, from, one](Context& ctx) {
        if (!one->name.empty()) {
            if (*latest || !from->empty())
                throw CommandError{status::usage, "--file takes a BACKUP, not --latest or --from"};
            // One file back into a collection: the one every command on a collection takes.
            choose_data_folder(ctx);
            RestoreFileOptions chosen = *one;
            chosen.backup = o->archive;
            return run_restore_file(ctx, chosen);
        }
        if (!one->as.empty() || one->replace)
            throw CommandError{status::usage, "--as and --replace go with --file"};
        if (o->archive.empty() == !*latest)
            throw CommandError{status::usage, "name one ARCHIVE, or give --latest"};
        if (!from->empty() && !*latest)
            throw CommandError{status::usage, "--from goes with --latest"};
        if (!ctx.data_dir_given)
            throw CommandError{status::usage, "name the new folder with --data DIR"};
        RestoreOptions chosen = *o;
        if (*latest) {
            const std::string collection = from_folder(ctx, *from);
            chosen.archive =
                with_statuses([&] { return backups::latest_backup(ctx.env, collection); });
        }
        return run_restore(ctx, chosen);
    };
}

Run setup_search(CLI::App& sub) {
    auto o = std::make_shared<SearchOptions>();
    sub.add_option("TEXT", o->text, "found in a date, variety, series or denomination, in any case")
        ->required();
    sub.add_option("--grade-below", o->grade_below,
                   "only grades below NN (01 to 71; 5 is 05), as the checklist compares them")
        ->type_name("NN");
    sub.add_option("--face-value", o->face_value,
                   "only coin files of this face value, such as .5 or 25")
        ->type_name("V");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.add_flag("--with-blank", o->with_blank, "find blank records too");
    sub.footer(
        "The table fits COLUMNS (a number of 40 or more), else the terminal, else 80 columns.\n"
        "Example: quarvel search lincoln --grade-below 20\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_search(ctx, *o);
    };
}

Run setup_needed(CLI::App& sub) {
    auto o = std::make_shared<NeededOptions>();
    sub.add_option("--below", o->below,
                   "the grade limit, 01 to 71 (5 is 05), as List Needed Coins takes it")
        ->required()
        ->type_name("GRADE");
    sub.add_option("--face-value", o->face_value,
                   "only coin files of this face value, such as .5 or 25")
        ->type_name("V");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.add_flag("--with-blank", o->with_blank, "list blank records too");
    sub.footer(
        "A coin is needed when its grade, compared as two characters, is below GRADE, or when\n"
        "its quantity is 0. The table fits COLUMNS, else the terminal, else 80 columns.\n"
        "Example: quarvel needed --below 20 -o wants.txt\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_needed(ctx, *o);
    };
}

Run setup_stats(CLI::App& sub) {
    auto o = std::make_shared<StatsOptions>();
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.footer(
        "The table and the bar chart fit COLUMNS (a number of 40 or more), else the terminal,\n"
        "else 80 columns.\nExample: quarvel stats --format csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_stats(ctx, *o);
    };
}

}  // namespace quarvel::cli
