// The want list: the needed-coins rule over the whole collection, grouped by file.
#include "cli/needed.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/table.h"
#include "exchange/record_rows.h"
#include "rules/cp437_text.h"

namespace quarvel::cli {

int run_needed(const Context& ctx, const NeededOptions& o) {
    return run_command(ctx, [&] {
        Selection selection;
        selection.needed_below = grade_limit(o.below, "--below");
        if (o.face_value) selection.face_value = face_value_option(*o.face_value);
        selection.with_blank = o.with_blank;
        Output out(ctx, o.output);
        enum { rec, date, variety, grade, qty, cost, value };
        const Table table({{"REC", 4, true},
                           {"DATE", 8},
                           {"VARIETY", 20},
                           {"GR", 2},
                           {"QTY", 6, true},
                           {"COST", 10, true},
                           {"VALUE", 10, true}},
                          {cost, value, rec, qty}, o.columns);
        std::string buf;
        if (o.format == TableFormat::csv) {
            buf += exchange::csv_header();
            buf += "\r\n";
        } else if (o.format == TableFormat::table) {
            buf += table.heading();
        }
        long found = 0, files = 0;
        int last_file = 0;
        for_each_selected(
            ctx, selection,
            [&](const CoinFile& f, const exchange::FileColumns& columns, int number,
                const data::CoinRecord& r) {
                ++found;
                if (f.master_record != last_file) {
                    last_file = f.master_record;
                    ++files;
                    if (o.format == TableFormat::table) {
                        buf += fitted_line(
                            data::FixedText<20>(f.description.denomination).trimmed() + ' ' +
                                data::FixedText<30>(f.description.variety).trimmed() + " (" +
                                f.name + ')',
                            o.columns);
                        buf.push_back('\n');
                    }
                }
                if (o.format == TableFormat::csv) {
                    exchange::append_csv_row(buf, columns, number, r);
                } else if (o.format == TableFormat::json) {
                    exchange::append_json_row(buf, columns, number, r);
                } else {
                    buf += table.line({std::to_string(number), r.date.str(), r.variety.str(),
                                       r.grade.str(), std::to_string(r.quantity), money(r.cost),
                                       money(r.value)});
                }
                if (buf.size() >= output_buffer_size) {
                    out.write(buf);
                    buf.clear();
                }
            });
        if (o.format == TableFormat::table) {
            buf += wrapped_lines(std::to_string(found) + (found == 1 ? " record" : " records") +
                                     " needed below grade " + selection.needed_below->c_str() +
                                     " in " + std::to_string(files) +
                                     (files == 1 ? " file" : " files"),
                                 o.columns);
        }
        out.write(buf);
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

}  // namespace quarvel::cli
