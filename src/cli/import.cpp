// The engine (exchange/import_rows) reads, checks and writes; this end holds the lock, makes
// the automatic backups around the write, and says what was found and done.
#include "cli/import.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

#include "cli/backup.h"
#include "exchange/record_rows.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

// Every problem and duplicate on ctx.err as SOURCE:LINE: ..., the first ones only.
int refuse(const Context& ctx, const std::string& input, const exchange::RowImport& rows) {
    const std::string source = rules::escaped_text(input);
    const collection::ImportProblems& problems = rows.problems();
    for (const collection::ImportProblem& p : problems.reported()) {
        ctx.err << source << ':' << p.line << ": ";
        if (!p.column.empty()) ctx.err << "column " << rules::escaped_text(p.column) << ": ";
        ctx.err << p.reason << '\n';
    }
    if (problems.count() > problems.reported().size())
        ctx.err << "... and " << problems.count() - problems.reported().size() << " more\n";
    const std::size_t duplicates = rows.duplicates().size();
    const std::size_t max_reported = collection::ImportProblems::most_reported;
    for (const collection::ImportDuplicate& d :
         rows.duplicates().first(std::min(duplicates, max_reported))) {
        ctx.err << source << ':' << d.line << ": already in " << rules::escaped_name(d.file)
                << " as record " << d.record << '\n';
    }
    if (duplicates > max_reported) ctx.err << "... and " << duplicates - max_reported << " more\n";
    if (problems.count() > 0)
        note(ctx) << problems.count() << (problems.count() == 1 ? " problem" : " problems")
                  << "; nothing written\n";
    if (duplicates > 0)
        note(ctx) << duplicates << (duplicates == 1 ? " row is" : " rows are")
                  << " already in the collection; --allow-duplicates adds them again\n";
    return status::data_error;
}

// What each coin file gains, and the whole count.
void say_added(const Context& ctx, const ImportOptions& o, const exchange::RowImport& rows) {
    for (const auto& t : rows.targets()) {
        if (t->added.empty()) continue;
        ctx.out << (o.dry_run ? "would add " : "added ") << t->added.size()
                << (t->added.size() == 1 ? " record to " : " records to ")
                << rules::escaped_name(t->name);
        if (t->is_new || t->by_description) {
            ctx.out << (t->is_new ? " (new: " : " (by its description: ")
                    << exchange::field_text(t->description.denomination.view()) << ", "
                    << exchange::field_text(t->description.variety.view()) << ')';
        }
        ctx.out << '\n';
    }
    const std::size_t total = rows.records();
    ctx.out << total << (total == 1 ? " record" : " records")
            << (o.dry_run ? " checked; nothing written (--dry-run)\n"
                          : " imported into " + rules::escaped_text(ctx.folder_shown()) + '\n');
}

}  // namespace

int run_import(const Context& ctx, const ImportOptions& options) {
    return run_command(ctx, [&] {
        const std::string text = exchange::read_input(ctx.fs, options.input, ctx.in);
        const auto lock = lock_collection(ctx);
        finish_earlier_change(ctx);
        exchange::RowImport rows(ctx.fs, ctx.data_dir, options,
                                 [&ctx] { return read_master(ctx); });
        exchange::read_csv_rows(text, rows);
        if (!rows.check()) return refuse(ctx, options.input, rows);
        // Said only once it is true: a failed write reports its failure instead. The
        // collection as it was is in a backup before anything is written.
        const bool changes = !options.dry_run && rows.records() > 0;
        if (changes) {
            back_up_before_change(ctx);
            rows.write();
        }
        say_added(ctx, options, rows);
        if (changes) {
            ctx.out.flush();
            back_up_after_change(ctx, backups::MadeBy::import);
        }
        return status::ok;
    });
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
        "A row equal to a record already there stops the import (65) unless --allow-duplicates.\n"
        "Example: quarvel import --dry-run coins.csv\n"
        "Into a new collection: quarvel export | quarvel import --data NEW -\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        o->drive_folders = {settings.drive_a, settings.drive_b};
        return run_import(ctx, *o);
    };
}

}  // namespace quarvel::cli
