// Revalue's request read: the price list's header and rows by libcsv, each price checked as
// import checks a field, or the percentage and the coin files it changes.
#include "exchange/revaluation.h"

#include <array>
#include <ostream>

#include "data/collection_change.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "exchange/coin_file.h"
#include "exchange/csv_input.h"
#include "exchange/import_rows.h"
#include "exchange/table.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"
#include "rules/imported_fields.h"
#include "rules/stored_fields.h"

namespace quarvel::exchange {
namespace {

data::Error usage(std::string message) {
    return data::refusal(data::status::usage, std::move(message));
}

enum Column { c_file, c_denomination, c_series, c_date, c_variety, c_grade, c_value, column_count };
constexpr std::array<std::string_view, column_count> column_names = {
    "file", "denomination", "series", "date", "variety", "grade", "value"};
constexpr std::string_view columns_named =
    "file, denomination, series, date, variety, grade and value";

using RowFields = std::array<std::optional<std::string>, column_count>;

// The rows of a price list as the engine takes them; every row is checked, and a row with a
// problem is left out of the list (the run is then refused).
class PriceList : public CsvRows {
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
        const std::optional<RowFields> by_column =
            fields_by_column(line, fields, width_, position_, *this);
        if (!by_column) return;
        const RowFields& f = *by_column;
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
        throw usage(option + " " + rules::escaped_text(typed) +
                    ": text that code page 437 cannot hold");
    return *bytes;
}

void check_usage(const RevalueRequest& o) {
    if (o.input.empty() && !o.percent) throw usage("name a price list (CSV), or give --percent P");
    if (!o.input.empty() && o.percent) throw usage("a price list or --percent P, not both");
    if (!o.percent && (!o.files.empty() || o.denomination || o.series))
        throw usage("--file, --denomination and --series go with --percent");
    if (!o.files.empty() && o.denomination)
        throw usage("choose by --file or by --denomination, not both");
    if (o.series && !o.denomination) throw usage("--series goes with --denomination");
}

}  // namespace

Revaluation read_revaluation(const RevalueRequest& o, data::FileSystem& fs,
                             std::istream* standard_input) {
    check_usage(o);
    Revaluation r;
    if (o.percent) {
        const rules::Imported<collection::Percent> p = collection::read_percent(*o.percent);
        if (!p.value)
            throw usage("--percent " + rules::escaped_text(*o.percent) + ": " + p.refusal);
        r.percent = *p.value;
        for (const std::string& f : o.files) r.chosen.files.push_back(option_text("--file", f));
        if (o.denomination) r.chosen.denomination = option_text("--denomination", *o.denomination);
        if (o.series) r.chosen.series = option_text("--series", *o.series);
        return r;
    }
    PriceList list;
    r.whole = read_csv_rows(read_input(fs, o.input, standard_input), list);
    r.rows = std::move(list.rows);
    r.problems = std::move(list.problems);
    return r;
}

collection::RevaluePlan plan_revaluation(const collection::RevalueCollection& c, Revaluation& r) {
    return r.percent ? collection::plan_percent(c, *r.percent, r.chosen, r.problems)
                     : collection::plan_price_list(c, r.rows, r.problems);
}

collection::RevalueCollection revalue_collection(
    data::FileSystem& fs, const std::string& dir,
    const std::function<std::vector<data::FileDescription>()>& read_master) {
    read_collection_file(fs, dir, data::master_file_name);
    collection::RevalueCollection c;
    c.master = read_master();
    c.read_file = [&fs, dir](const std::string& name) {
        if (!data::is_plain_name(name)) {
            throw data::refusal(data::status::data_error,
                                "a description names \"" + rules::cp437_to_utf8(name) +
                                    "\", which is not a plain coin-file name; see quarvel check");
        }
        return read_collection_file(fs, dir, name);
    };
    return c;
}

namespace {

// "000005A1 #12 1942-D JEFFERSON 45": the record a change is made to.
std::string changed_record(const collection::ValueChange& c) {
    std::string line = rules::escaped_name(c.file) + " #" + std::to_string(c.record);
    for (std::string_view field :
         {c.before.date.view(), c.before.variety.view(), c.before.grade.view()}) {
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
        if (!field.empty()) line += ' ' + rules::escaped_name(field);
    }
    return line;
}

}  // namespace

void list_changes(std::ostream& out, const collection::RevaluePlan& plan) {
    for (const collection::ValueChange& c : plan.changes)
        out << changed_record(c) << ": " << money(c.before.value) << " -> " << money(c.value)
            << '\n';
    out << "value report total: " << money(plan.before.value) << " -> " << money(plan.after.value)
        << '\n';
}

void write_revaluation(data::FileSystem& fs, const std::string& dir,
                       const collection::RevaluePlan& plan,
                       const std::function<void(const std::string&)>& note) {
    data::CollectionChange change(fs, dir);
    for (const collection::RevaluedFile& f : plan.files) change.put(f.name, f.bytes);
    try {
        change.commit();
    } catch (const data::Error&) {
        if (change.pending())
            note(
                "the change is recorded in COINMSTR.JNL; the next command that writes "
                "finishes it");
        throw;
    }
}

void report_problems(std::ostream& err, const std::string& source,
                     const collection::ImportProblems& problems,
                     const std::function<void(const std::string&)>& note) {
    write_problems(err, source, problems, note);
    note(std::to_string(problems.count()) + (problems.count() == 1 ? " problem" : " problems") +
         "; nothing written");
}

void report_unmatched(std::ostream& err, const std::string& source,
                      const collection::RevaluePlan& plan) {
    for (const collection::ImportProblem& n : plan.unmatched)
        err << rules::escaped_text(source) << ':' << n.line << ": note: " << n.reason << '\n';
}

}  // namespace quarvel::exchange
