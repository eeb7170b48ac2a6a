// quarvel revalue: a price list's rows, or a percentage, read and checked in full, the change
// planned by the collection's engine, listed, and written all or nothing.
#include "cli/revalue.h"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <ostream>

#include "cli/backup.h"
#include "cli/command.h"
#include "cli/table.h"
#include "collection/revalue.h"
#include "data/collection_change.h"
#include "data/file_names.h"
#include "exchange/coin_file.h"
#include "exchange/csv_input.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"
#include "rules/imported_fields.h"
#include "rules/stored_fields.h"

namespace quarvel::cli {
namespace {

enum Column { c_file, c_denomination, c_series, c_date, c_variety, c_grade, c_value, column_count };
constexpr std::array<std::string_view, column_count> column_names = {
    "file", "denomination", "series", "date", "variety", "grade", "value"};
constexpr std::string_view columns_named =
    "file, denomination, series, date, variety, grade and value";

using RowFields = std::array<std::optional<std::string>, column_count>;

// The rows of a price list as the engine takes them; every row is checked, and a row with a
// problem is left out of the list (the run is then refused).
class PriceList : public exchange::CsvRows {
  public:
    void header(long line, const std::vector<std::string>& fields, bool unreadable) override {
        header_bad_ = true;
        if (unreadable) return;
        const std::size_t before = problems.count();
        position_.fill(-1);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            int found = -1;
            for (int c = 0; c < column_count; ++c) {
                if (column_names[static_cast<std::size_t>(c)] == fields[i]) found = c;
            }
            // A column revalue does not read is refused, not passed over: a misspelt
            // "varity" left out would let the row match every variety.
            if (found < 0) {
                problem(line, fields[i],
                        "not a column of a price list (" + std::string(columns_named) + ")");
            } else if (position_[static_cast<std::size_t>(found)] >= 0) {
                problem(line, fields[i], "named twice in the header");
            } else {
                position_[static_cast<std::size_t>(found)] = static_cast<int>(i);
            }
        }
        for (Column c : {c_date, c_value}) {
            if (position_[c] < 0)
                problem(line, std::string(column_names[c]), "missing from the header");
        }
        if (position_[c_file] < 0 && (position_[c_denomination] < 0 || position_[c_series] < 0))
            problem(line, "file", "missing from the header, and no denomination and series");
        width_ = fields.size();
        header_bad_ = problems.count() != before;
    }

    void row(long line, const std::vector<std::string>& fields) override {
        if (header_bad_) return;  // every row would only repeat what the header lacks
        if (fields.size() != width_) {
            problem(line, "",
                    "the row has " + std::to_string(fields.size()) + " fields, the header " +
                        std::to_string(width_));
            return;
        }
        RowFields f;
        for (int c = 0; c < column_count; ++c) {
            const int at = position_[static_cast<std::size_t>(c)];
            if (at >= 0) f[static_cast<std::size_t>(c)] = fields[static_cast<std::size_t>(at)];
        }
        const std::size_t before = problems.count();
        collection::PriceRow r;
        r.line = line;
        r.file = file(line, f);
        r.denomination = text(line, f, c_denomination, rules::denomination_width);
        r.series = text(line, f, c_series, rules::series_width);
        r.date = text(line, f, c_date, rules::date_width);
        r.variety = text(line, f, c_variety, rules::variety_width);
        if (f[c_date] && f[c_date]->empty())
            problem(line, "date", "empty: the date of the coins, such as 1942-D");
        if (r.file.empty() && f[c_file].value_or("").empty() &&
            (r.denomination.empty() || r.series.empty())) {
            problem(line, "file", "empty: name the coin file, or its denomination and series");
        }
        if (f[c_grade]) {
            if (auto g = read(line, f, c_grade, collection::read_grade_choice(*f[c_grade])))
                r.grade = *g;
        }
        if (auto v = read(line, f, c_value, rules::read_imported_real(*f[c_value]))) {
            if (*v < 0.0f)
                problem(line, "value",
                        "\"" + rules::escaped_text(*f[c_value]) + "\": a value is 0 or more");
            r.value = *v == 0.0f ? 0.0f : *v;  // -0 is stored as 0
        }
        if (problems.count() == before) rows.push_back(std::move(r));
    }

    void problem(long line, std::string column, std::string reason) override {
        problems.add(line, std::move(column), std::move(reason));
    }

    std::vector<collection::PriceRow> rows;
    collection::ImportProblems problems;

  private:
    // A text column in code page 437, held to the field's width: a longer one matches no
    // record, and is a mistake worth saying.
    std::string text(long line, const RowFields& f, Column c, std::size_t width) {
        if (!f[c]) return {};
        const std::string name(column_names[c]);
        if (rules::holds_control_byte(*f[c])) {
            problem(line, name, "holds a control character");
            return {};
        }
        std::optional<std::string> bytes = rules::utf8_to_cp437(*f[c]);
        if (!bytes) {
            problem(line, name, "text that code page 437 cannot hold");
            return {};
        }
        if (bytes->size() > width) {
            problem(line, name, "longer than " + std::to_string(width) + " characters");
            return {};
        }
        return *bytes;
    }

    std::string file(long line, const RowFields& f) {
        const std::string& typed = f[c_file].value_or("");
        if (typed.empty()) return {};
        const std::optional<std::string> name =
            rules::holds_control_byte(typed) ? std::nullopt : rules::utf8_to_cp437(typed);
        if (!name || name->size() > rules::file_name_width || !data::is_plain_name(*name) ||
            name->front() == ' ' || name->back() == ' ') {
            problem(line, "file",
                    "\"" + rules::escaped_text(typed) +
                        "\" is not a plain coin-file name of at most 8 characters");
            return {};
        }
        return *name;
    }

    template <class T>
    std::optional<T> read(long line, const RowFields& f, Column c, rules::Imported<T> got) {
        if (!got.value) {
            problem(line, std::string(column_names[c]),
                    "\"" + rules::escaped_text(*f[c]) + "\": " + got.refusal);
        }
        return got.value;
    }

    std::array<int, column_count> position_{};
    std::size_t width_ = 0;
    bool header_bad_ = false;
};

// A text of the command line in code page 437; one the code page cannot hold is a usage
// error.
std::string option_text(const std::string& option, const std::string& typed) {
    std::optional<std::string> bytes =
        rules::holds_control_byte(typed) ? std::nullopt : rules::utf8_to_cp437(typed);
    if (!bytes)
        throw CommandError{status::usage, option + " " + rules::escaped_text(typed) +
                                              ": text that code page 437 cannot hold"};
    return *bytes;
}

void check_usage(const RevalueOptions& o) {
    if (o.input.empty() && !o.percent)
        throw CommandError{status::usage, "name a price list (CSV), or give --percent P"};
    if (!o.input.empty() && o.percent)
        throw CommandError{status::usage, "a price list or --percent P, not both"};
    if (!o.percent && (!o.files.empty() || o.denomination || o.series))
        throw CommandError{status::usage, "--file, --denomination and --series go with --percent"};
    if (!o.files.empty() && o.denomination)
        throw CommandError{status::usage, "choose by --file or by --denomination, not both"};
    if (o.series && !o.denomination)
        throw CommandError{status::usage, "--series goes with --denomination"};
}

collection::RevalueCollection collection_as_found(const Context& ctx) {
    // The master file is held to the length the program reads before it is trusted.
    exchange::read_collection_file(ctx.fs, ctx.data_dir, data::master_file_name);
    collection::RevalueCollection c;
    c.master = read_master(ctx);
    c.read_file = [&ctx](const std::string& name) {
        if (!data::is_plain_name(name)) {
            throw CommandError{status::data_error,
                               "a description names \"" + rules::cp437_to_utf8(name) +
                                   "\", which is not a plain coin-file name; see quarvel check"};
        }
        return exchange::read_collection_file(ctx.fs, ctx.data_dir, name);
    };
    return c;
}

// Problems on ctx.err, as import reports them; the exit status of a refused run.
int refuse(const Context& ctx, const std::string& source,
           const collection::ImportProblems& problems) {
    for (const collection::ImportProblem& p : problems.reported()) {
        if (p.line == 0) {
            note(ctx) << p.reason << '\n';
            continue;
        }
        ctx.err << rules::escaped_text(source) << ':' << p.line << ": ";
        if (!p.column.empty()) ctx.err << "column " << rules::escaped_text(p.column) << ": ";
        ctx.err << p.reason << '\n';
    }
    if (problems.count() > problems.reported().size())
        ctx.err << "... and " << problems.count() - problems.reported().size() << " more\n";
    note(ctx) << problems.count() << (problems.count() == 1 ? " problem" : " problems")
              << "; nothing written\n";
    return status::data_error;
}

// "000005A1 #12 1942-D JEFFERSON 45: 4.50 -> 5.25"
std::string change_line(const collection::ValueChange& c) {
    std::string line = rules::escaped_name(c.file) + " #" + std::to_string(c.record);
    for (std::string_view field :
         {c.before.date.view(), c.before.variety.view(), c.before.grade.view()}) {
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
        if (!field.empty()) line += ' ' + rules::escaped_name(field);
    }
    return line + ": " + money(c.before.value) + " -> " + money(c.value);
}

// Every changed coin file, or none: one change of the collection through its journal, so a
// crash, a kill or a power cut part way leaves it to the next writer to finish or take back.
void write_changes(const Context& ctx, const collection::RevaluePlan& plan) {
    data::CollectionChange change(ctx.fs, ctx.data_dir);
    for (const collection::RevaluedFile& f : plan.files) change.put(f.name, f.bytes);
    try {
        change.commit();
    } catch (const data::Error&) {
        if (change.pending())
            note(ctx) << "the change is recorded in COINMSTR.JNL; the next command that writes "
                         "finishes it\n";
        throw;
    }
}

int revalue(const Context& ctx, const RevalueOptions& o) {
    check_usage(o);
    collection::Percent percent;
    collection::PercentSelection chosen;
    if (o.percent) {
        const rules::Imported<collection::Percent> p = collection::read_percent(*o.percent);
        if (!p.value)
            throw CommandError{status::usage,
                               "--percent " + rules::escaped_text(*o.percent) + ": " + p.refusal};
        percent = *p.value;
        for (const std::string& f : o.files) chosen.files.push_back(option_text("--file", f));
        if (o.denomination) chosen.denomination = option_text("--denomination", *o.denomination);
        if (o.series) chosen.series = option_text("--series", *o.series);
    }
    PriceList list;
    if (!o.percent && !exchange::read_csv_rows(exchange::read_input(ctx.fs, o.input, ctx.in), list))
        return refuse(ctx, o.input, list.problems);
    const auto lock = lock_collection(ctx);
    finish_earlier_change(ctx);
    const collection::RevalueCollection c = collection_as_found(ctx);
    collection::ImportProblems& problems = list.problems;
    const collection::RevaluePlan plan =
        o.percent ? collection::plan_percent(c, percent, chosen, problems)
                  : collection::plan_price_list(c, list.rows, problems);
    for (const collection::ImportProblem& n : plan.unmatched) {
        ctx.err << rules::escaped_text(o.input) << ':' << n.line << ": note: " << n.reason << '\n';
    }
    if (problems.count() > 0) return refuse(ctx, o.input, problems);
    for (const collection::ValueChange& change : plan.changes)
        ctx.out << change_line(change) << '\n';
    ctx.out << "value report total: " << money(plan.before.value) << " -> "
            << money(plan.after.value) << '\n';
    const std::size_t n = plan.changes.size();
    const char* values = n == 1 ? " value" : " values";
    if (o.dry_run) {
        ctx.out << n << values << " would change; nothing written (--dry-run)\n";
        return status::ok;
    }
    // The collection as it was is in a backup before anything is written, and as it is after.
    if (n > 0) {
        back_up_before_change(ctx);
        write_changes(ctx, plan);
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
