// Export reads the collection whole under the read lock, then writes each coin file's
// records in master-file order once the lock is let go: memory holds the collection's
// records (40 bytes each), never a second copy of the output.
#include "cli/export.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "cli/options.h"
#include "cli/output.h"
#include "data/standard_output.h"
#include "exchange/database.h"
#include "exchange/export_walk.h"
#include "exchange/workbook.h"

namespace quarvel::cli {
namespace {

void export_text(const Context& ctx, const ExportOptions& o, exchange::ExportWalk& walk) {
    Output out(ctx, o.output);
    exchange::write_text_records(
        walk,
        o.format == ExportFormat::csv ? exchange::TextFormat::csv : exchange::TextFormat::json,
        data::output_buffer_size, [&](std::string_view chunk) { out.write(chunk); });
    out.finish();
}

// SQLite opens its file by name, so it is given a fresh scratch file the seam made beside
// the output (never a link, never a file of the collection) and the seam puts the finished
// database in place. An existing output stays unless --force.
void export_sqlite(const Context& ctx, const ExportOptions& o, exchange::ExportWalk& walk) {
    if (o.output.empty() || o.output == "-")
        throw CommandError{status::usage, "--format sqlite needs -o FILE for the new database"};
    if (data::check_output(output_place(ctx), o.output) == data::OutputTarget::file &&
        ctx.fs.kind(o.output) != data::FileKind::missing && !o.force)
        throw CommandError{status::cant_create, o.output + " exists; --force replaces it"};
    data::ScratchFile scratch(output_place(ctx), o.output);
    exchange::write_database(walk, scratch.name(), o.output);  // closed before it is put in place
    scratch.put_in_place();
}

// The workbook is made where only this user may enter: a file's in a private folder beside
// it, renamed into place on its own disk; for standard output, a device or a FIFO in the
// temporary folder (TMPDIR or /tmp), then copied through.
void export_spreadsheet(const Context& ctx, const ExportOptions& o, exchange::ExportWalk& walk) {
    const std::string output = o.output == "-" ? std::string() : o.output;
    if (data::check_output(output_place(ctx), output) == data::OutputTarget::file) {
        data::ScratchFile scratch(output_place(ctx), output,
                                  data::ScratchFile::Where::private_folder);
        exchange::write_workbook(walk, scratch.name(), scratch.folder(), output);
        scratch.put_in_place();
        return;
    }
    // Opened first, so that a FIFO nobody reads is refused before the work is done.
    Output out(ctx, output);
    exchange::stream_workbook(ctx.fs, ctx.settings().scratch_parent, walk, data::output_buffer_size,
                              [&](std::string_view chunk) { out.write(chunk); });
    out.finish();
}

}  // namespace

int run_export(const Context& ctx, const ExportOptions& options) {
    return run_command(ctx, [&] {
        // A spreadsheet is binary: never onto a terminal.
        if (options.format == ExportFormat::xlsx &&
            (options.output.empty() || options.output == "-") && options.output_is_terminal) {
            throw CommandError{status::usage,
                               "--format xlsx needs -o FILE, or a standard output that is not a "
                               "terminal"};
        }
        CollectionRead read = read_collection(ctx, options.files);
        exchange::check_named_files(read.master, options.files);
        exchange::ExportWalk walk{std::move(read.files), std::move(read.refused),
                                  options.with_blank};
        if (options.format == ExportFormat::sqlite) {
            export_sqlite(ctx, options, walk);
        } else if (options.format == ExportFormat::xlsx) {
            export_spreadsheet(ctx, options, walk);
        } else {
            export_text(ctx, options, walk);
        }
        note_all(ctx, exchange::export_notes(walk));
        return walk.refused.empty() ? status::ok : status::data_error;
    });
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
        o->output_is_terminal = data::standard_output_is_terminal();
        return run_export(ctx, *o);
    };
}

}  // namespace quarvel::cli
