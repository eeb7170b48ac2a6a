// List needed coins: the grade limit kept as two characters and compared as text, a
// screen list in pages of 15 and a printed list in pages of 66 lines.
#include "reports/list_needed_coins.h"

#include <string>
#include <vector>

#include "collection/want_list.h"
#include "reports/grade_limit.h"
#include "shell/coin_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::reports {
namespace {

using shell::Session;

constexpr std::string_view needed_title = "      LIST MISSING COINS      ";
constexpr std::string_view needed_below = "NEEDED COINS BELOW GRADE ";
constexpr int screen_lines = 15;
constexpr int page_lines = 55;
// A file this long or shorter never breaks a page.
constexpr int one_page_records = 60;

void screen_list(Session& s, shell::OpenCoinFile& f, const std::string& grade_limit) {
    auto& c = s.con;
    const shell::Headings& h = f.headings;
    const int count = h.count;
    const std::vector<data::CoinRecord> records = data::read_coins(f.file(), count);
    int line_count = 0;
    for (int n = 1; n <= count; ++n) {
        const data::CoinRecord& r = records[static_cast<std::size_t>(n - 1)];
        // On the screen a line held in no quantity is needed too, whatever its grade.
        if (!collection::needed(r, grade_limit)) continue;
        if (line_count == 0) shell::coin_screen_heading(s, h);
        shell::screen_record_line(s, r);
        ++line_count;
        if (line_count == screen_lines && n != count) {
            line_count = 0;
            shell::prompt_colour(s);
            c.newline();
            c.tab(20);
            c.print(needed_below);
            c.print(grade_limit);
            c.newline();
            shell::entry_colour(s);
            c.tab(20);
            c.print(shell::text::more_on_file);
            if (shell::read_entry(s) == "?") return;
            shell::coin_screen_heading(s, h);
        }
    }
    shell::prompt_colour(s);
    c.print_at(18, 20, std::string(needed_below) + grade_limit);
    shell::entry_colour(s);
    shell::ask(s, 20, 20, "END OF FILE - PRESS ENTER - ");
}

void printed_list(Session& s, shell::OpenCoinFile& f, const std::string& grade_limit) {
    auto& p = s.printer;
    const shell::Headings& h = f.headings;
    const int count = h.count;
    const std::vector<data::CoinRecord> records = data::read_coins(f.file(), count);
    int line_count = 0;
    for (int n = 1; n <= count; ++n) {
        const data::CoinRecord& r = records[static_cast<std::size_t>(n - 1)];
        // The paper lists only the grades below the limit.
        if (!collection::grade_below(r, grade_limit)) continue;
        if (line_count == 0) shell::coin_printer_heading(s, h);
        shell::screen_record_line(s, r);
        s.con.show_progress();
        ++line_count;
        shell::printer_record_line(s, r, {57, 67, 9});
        if (line_count == page_lines && count > n && count > one_page_records) {
            line_count = 0;
            p.blank_lines(8);
        }
    }
    p.newline();
    p.tab(17);
    p.print(needed_below);
    p.print(grade_limit);
    p.print("   (");
    p.print(s.today());
    p.print(")");
    p.newline();
    shell::printer_rule_line(s);
    p.blank_lines(60 - line_count);
}

}  // namespace

void list_needed_coins(Session& s) {
    for (;;) {  // an invalid grade entry or CANCEL starts again at the selection
        std::optional<shell::OpenCoinFile> chosen = shell::choose_coin_file(s, needed_title);
        if (!chosen) return;
        s.con.clear();

        const GradeLimit limit = ask_grade_limit(s, shell::Colour::yellow, shell::text::too_high);
        if (limit.answer == GradeAnswer::menu) return;
        if (limit.answer == GradeAnswer::again) continue;
        s.con.clear();
        shell::standard_colour(s);
        switch (shell::destination_box(s, shell::Destinations::screen_or_printer)) {
            case shell::Destination::cancel:
                continue;
            case shell::Destination::printer:
                printed_list(s, *chosen, limit.typed);
                return;
            case shell::Destination::screen:
                screen_list(s, *chosen, limit.typed);
                return;
        }
    }
}

}  // namespace quarvel::reports
