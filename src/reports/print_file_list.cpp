// Print file list: the master file listed in screens of 20 lines with the coin-file and
// record totals, or on the printer in pages of 66 lines.
#include "reports/print_file_list.h"

#include <string>

#include "shell/master_listing.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::reports {
namespace {

using shell::Session;

constexpr std::string_view file_list_title = "       PRINT FILE LIST        ";
constexpr int screen_lines = 20;
constexpr int page_lines = 50;
// A master file this long or shorter never breaks a page.
constexpr int one_page_descriptions = 60;

// One list line of a FileDescription, for the screen and the printer alike.
template <typename Out>
void list_line(Out& out, const data::FileDescription& d) {
    shell::master_listing::line(out, d);
    out.newline();
}

void screen_list(Session& s) {
    auto& c = s.con;
    int line_count = 0;
    float total_records = 0;
    for (int n = 1; n <= s.master_count; ++n) {
        const data::FileDescription d = s.read_description(n);
        if (line_count == 0) shell::master_listing_screen_heading(s);
        total_records += static_cast<float>(d.record_count);
        list_line(c, d);
        ++line_count;
        if (line_count == screen_lines && n < s.master_count) {
            line_count = 0;
            c.newline();
            shell::prompt_colour(s);
            c.tab(20);
            c.print(shell::text::more_on_file);
            const std::string answer = shell::read_entry(s);
            shell::standard_colour(s);
            if (answer == "?") return;
        }
    }
    c.newline();
    // Written over whatever list line stands on row 20.
    shell::prompt_colour(s);
    std::string totals(58, ' ');
    totals.replace(14, 12, "COIN FILES -");
    totals.replace(44, 14, "COIN RECORDS -");
    c.print_at(20, 1, totals);
    c.fg(shell::Colour::light_cyan);
    c.print_at(20, 27, shell::list_form(s.master_count));
    c.print_at(20, 59, shell::list_form(total_records));
    c.newline();
    c.newline();
    c.fg(shell::Colour::bright_white);
    c.tab(25);
    c.print(shell::text::end_of_file);
    shell::read_entry(s);
}

void printed_list(Session& s) {
    auto& c = s.con;
    auto& p = s.printer;
    int line_count = 0;
    shell::standard_colour(s);
    c.clear();
    for (int n = 1; n <= s.master_count; ++n) {
        const data::FileDescription d = s.read_description(n);
        if (line_count == 0) {
            shell::master_listing_printer_heading(s);
            p.newline();
        }
        list_line(p, d);
        ++line_count;
        list_line(c, d);
        c.show_progress();
        if (line_count == page_lines && s.master_count > one_page_descriptions &&
            n < s.master_count) {
            line_count = 0;
            p.blank_lines(14);
        }
    }
}

}  // namespace

void print_file_list(Session& s) {
    shell::standard_colour(s);
    s.con.clear();
    shell::show_title(s, file_list_title);
    const shell::Destination destination =
        shell::destination_box(s, shell::Destinations::screen_or_printer);
    if (destination == shell::Destination::cancel) return;
    if (destination == shell::Destination::screen) {
        screen_list(s);
    } else {
        printed_list(s);
    }
}

}  // namespace quarvel::reports
