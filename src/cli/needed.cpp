// The want list: the needed-coins rule over the whole collection, grouped by file.
#include "cli/needed.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/options.h"
#include "cli/output.h"
#include "rules/counted.h"

namespace quarvel::cli {

int run_needed(const Context& ctx, const NeededOptions& o) {
    return run_command(ctx, [&] {
        exchange::Selection selection;
        selection.needed_below = exchange::read_grade_limit(o.below, "--below");
        if (o.face_value) selection.face_value = exchange::read_face_value(*o.face_value);
        selection.with_blank = o.with_blank;
        Output out(ctx, o.output);
        exchange::RecordList list(o.format, exchange::RecordList::Shape::want_list, o.columns,
                                  [&out](std::string_view rows) { out.write(rows); });
        list_selected(ctx, selection, list);
        const long found = list.records(), files = list.files();
        list.finish(exchange::wrapped_lines(
            std::to_string(found) + (found == 1 ? " record" : " records") + " needed below grade " +
                *selection.needed_below + " in " + rules::counted_files(files),
            o.columns));
        out.finish();
        return status::ok;
    });
}

Run setup_needed(CLI::App& sub) {
    auto o = std::make_shared<NeededOptions>();
    sub.add_option("--below", o->below,
                   "the grade limit, 01 to 71 (5 is 05), as List Needed Coins takes it")
        ->required()
        ->type_name("GRADE");
    add_listing_options(sub, *o, "list blank records too");
    sub.footer(
        "A coin is needed when its grade, compared as two characters, is below GRADE, or when\n"
        "its quantity is 0. The table fits COLUMNS, else the terminal, else 80 columns.\n"
        "Example: quarvel needed --below 20 -o wants.txt\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_needed(ctx, *o);
    };
}

}  // namespace quarvel::cli
