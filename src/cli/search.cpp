// The subcommand's options; the selection and the rows are exchange/selection's and
// exchange/record_list's.
#include "cli/search.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/options.h"
#include "cli/output.h"
#include "rules/cp437_text.h"
#include "rules/number_reading.h"

namespace quarvel::cli {

void list_selected(const Context& ctx, const exchange::Selection& selection,
                   exchange::RecordList& list) {
    for_each_coin_file(ctx, {}, nullptr, [&](const CoinFile& f) {
        exchange::select_records(
            f, selection,
            [&list](const CoinFile& file, const exchange::FileColumns& columns, int number,
                    const data::CoinRecord& r) { list.add(file, columns, number, r); });
    });
}

int run_search(const Context& ctx, const SearchOptions& o) {
    return run_command(ctx, [&] {
        exchange::Selection selection;
        if (o.grade_below)
            selection.grade_value_below = static_cast<int>(
                rules::read_number(exchange::read_grade_limit(*o.grade_below, "--grade-below")));
        if (o.face_value) selection.face_value = exchange::read_face_value(*o.face_value);
        const std::optional<std::string> needle = rules::utf8_to_cp437(o.text);
        if (!needle)
            throw CommandError{status::usage, "the search text has characters code page 437 lacks"};
        selection.text = *needle;
        selection.with_blank = o.with_blank;
        Output out(ctx, o.output);
        exchange::RecordList list(o.format, exchange::RecordList::Shape::search, o.columns,
                                  [&out](std::string_view rows) { out.write(rows); });
        list_selected(ctx, selection, list);
        const long found = list.records();
        list.finish(std::to_string(found) + (found == 1 ? " record\n" : " records\n"));
        out.finish();
        return status::ok;
    });
}

void add_listing_options(CLI::App& sub, ListingOptions& o, const std::string& blank_help) {
    sub.add_option("--face-value", o.face_value,
                   "only coin files of this face value, such as .5 or 25")
        ->type_name("V");
    add_table_format(sub, o.format, "table (the default), csv or json");
    sub.add_option("-o,--output", o.output, "write to FILE instead of stdout")->type_name("FILE");
    sub.add_flag("--with-blank", o.with_blank, blank_help);
}

Run setup_search(CLI::App& sub) {
    auto o = std::make_shared<SearchOptions>();
    sub.add_option("TEXT", o->text, "found in a date, variety, series or denomination, in any case")
        ->required();
    sub.add_option("--grade-below", o->grade_below,
                   "only grades below NN (01 to 71; 5 is 05), as the checklist compares them")
        ->type_name("NN");
    add_listing_options(sub, *o, "find blank records too");
    sub.footer(
        "The table fits COLUMNS (a number of 40 or more), else the terminal, else 80 columns.\n"
        "Example: quarvel search lincoln --grade-below 20\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_search(ctx, *o);
    };
}
}  // namespace quarvel::cli
