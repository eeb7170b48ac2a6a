// quarvel revalue: a price list's rows, or a percentage, read and checked in full, the change
// planned by the collection's engine, listed, and written all or nothing.
#include "cli/revalue.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/backup.h"
#include "cli/command.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

// Problems on ctx.err, as import reports them; the exit status of a refused run.
int refuse(const Context& ctx, const std::string& source,
           const collection::ImportProblems& problems) {
    exchange::report_problems(ctx.err, source, problems, notes(ctx));
    return status::data_error;
}

int revalue(const Context& ctx, const RevalueOptions& o) {
    exchange::Revaluation asked = exchange::read_revaluation(o, ctx.fs, ctx.in);
    if (!asked.whole) return refuse(ctx, o.input, asked.problems);
    const auto lock = lock_collection(ctx);
    // A change of several files that a crash cut short is finished or taken back first, so
    // the plan is made on a collection that was; one that cannot be followed stops the
    // command as it stops every writer.
    finish_earlier_change(ctx);
    const collection::RevaluePlan plan = exchange::plan_revaluation(
        exchange::revalue_collection(ctx.fs, ctx.data_dir, [&ctx] { return read_master(ctx); }),
        asked);
    exchange::report_unmatched(ctx.err, o.input, plan);
    if (asked.problems.count() > 0) return refuse(ctx, o.input, asked.problems);
    exchange::list_changes(ctx.out, plan);
    const std::size_t n = plan.changes.size();
    const char* values = n == 1 ? " value" : " values";
    if (o.dry_run) {
        ctx.out << n << values << " would change; nothing written (--dry-run)\n";
        return status::ok;
    }
    // The collection as it was is in a backup before anything is written, and as it is after.
    if (n > 0) {
        back_up_before_change(ctx);
        exchange::write_revaluation(ctx.fs, ctx.data_dir, plan, notes(ctx));
    }
    ctx.out << n << values << " changed in " << rules::escaped_text(ctx.folder_shown()) << '\n';
    if (n > 0) {
        ctx.out.flush();
        back_up_after_change(ctx, backups::MadeBy::revalue);
    }
    return status::ok;
}

}  // namespace

int run_revalue(const Context& ctx, const RevalueOptions& options) {
    return run_command(ctx, [&] { return revalue(ctx, options); });
}

Run setup_revalue(CLI::App& sub) {
    auto o = std::make_shared<RevalueOptions>();
    sub.add_option("PRICES", o->input,
                   "a price list (CSV): file, or denomination and series; date, variety, grade "
                   "and value; - for stdin")
        ->type_name("CSV");
    sub.add_option("--percent", o->percent,
                   "raise every value by P percent (a negative P lowers them), rounded to cents")
        ->type_name("P");
    sub.add_option("--file", o->files, "with --percent: only these coin files")
        ->type_name("FILENAME");
    sub.add_option("--denomination", o->denomination,
                   "with --percent: only the coin files of this denomination")
        ->type_name("TEXT");
    sub.add_option("--series", o->series, "with --denomination: only this series")
        ->type_name("TEXT");
    sub.add_flag("--dry-run", o->dry_run,
                 "list every change and the value report's total before and after; write "
                 "nothing");
    sub.footer(
        "A price-list row sets the value of every record of its file (or of every file of its\n"
        "denomination and series) with its date, its variety (empty: any) and its grade (one,\n"
        "a range such as 60-64, or empty: any). A record two rows give different values, a bad\n"
        "row, or a raised value below 0 or past 3.4e38 stops the run (65): all or nothing.\n"
        "Rows that match no record are noted on stderr. Blank records are left as they are.\n"
        "The changed coin files change together, through the journal COINMSTR.JNL.\n"
        "Example: quarvel revalue --dry-run prices.csv\n"
        "         quarvel revalue --percent 10 --denomination \"FIVE CENTS\"\nSee quarvel(1).");
    return [o](Context& ctx) { return run_revalue(ctx, *o); };
}

}  // namespace quarvel::cli
