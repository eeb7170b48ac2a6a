// Print one file: the destination box, then either the record browser or the listing of
// 66-line pages (heading, 50 record lines, a 13-line separator with the date) with totals.
#include "reports/print_one_file.h"

#include <vector>

#include "data/record_file.h"
#include "editing/record_browser.h"
#include "shell/coin_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"

namespace quarvel::reports {
namespace {

using shell::Session;

constexpr int lines_per_page = 50;
// Files of up to this many records fit one page with their totals.
constexpr int one_page_limit = 55;
// The counter of the empty lines that end the last page runs up to here.
constexpr int last_fill_line = 58;
constexpr int separator_lines = 13, separator_date_line = 7;

void page_separator(Session& s) {
    auto& p = s.printer;
    p.blank_lines(separator_date_line - 1);
    p.tab(35);
    p.print(s.today());
    p.newline();
    p.blank_lines(separator_lines - separator_date_line);
}

void print_listing(Session& s, shell::OpenCoinFile& f) {
    auto& p = s.printer;
    shell::coin_printer_heading(s, f.headings);
    int line_count = 0;
    float value_total = 0, cost_total = 0;
    const int count = f.headings.count;
    // The whole file in one read; a count past the end of the file reads zero records there.
    const std::vector<data::CoinRecord> records = data::read_coins(f.file(), count);
    for (int n = 1; n <= count; ++n) {
        const data::CoinRecord& r = records[static_cast<std::size_t>(n - 1)];
        shell::printer_record_line(s, r, {58, 68, 8});
        ++line_count;
        // The screen scrolls along as the progress display.
        shell::box_colour(s);
        shell::screen_record_line(s, r);
        s.con.show_progress();
        value_total = shell::add_product(value_total, r.quantity, r.value);
        cost_total = shell::add_product(cost_total, r.quantity, r.cost);
        if (line_count == lines_per_page && count > n && count > one_page_limit) {
            line_count = 0;
            page_separator(s);
            shell::coin_printer_heading(s, f.headings);
        }
    }
    p.newline();
    p.tab(30);
    p.print("TOTAL COST  - ");
    p.print(shell::fixed2(cost_total, 9));
    p.newline();
    p.tab(30);
    p.print("TOTAL VALUE - ");
    p.print(shell::fixed2(value_total, 9));
    p.newline();
    p.tab(30);
    p.print("DATE PRINTED ");
    p.print(s.today());
    p.newline();
    // The last page is filled to its 66 lines, so the next listing starts on a new sheet.
    if (line_count > 0) p.blank_lines(last_fill_line + 1 - line_count);
}

}  // namespace

void print_one_file(Session& s) {
    for (;;) {  // CANCEL in the destination box comes back to the selection
        std::optional<shell::OpenCoinFile> chosen =
            shell::choose_coin_file(s, print_one_file_title);
        if (!chosen) return;
        s.con.clear();
        shell::standard_colour(s);
        switch (shell::destination_box(s, shell::Destinations::screen_or_printer)) {
            case shell::Destination::cancel:
                continue;
            case shell::Destination::screen:
                editing::browse(s, *chosen);
                return;
            case shell::Destination::printer:
                print_listing(s, *chosen);
                return;
        }
    }
}

}  // namespace quarvel::reports
