// List needed coins: the grade limit kept as two characters and compared as text, a
// screen list in pages of 15 and a printed list in pages of 66 lines.
#include "reports/list_needed_coins.h"

#include <string>
#include <vector>

#include "reports/grade_limit.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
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

// Grades compare as two characters, so a blank grade and 00 come before 01.
bool below(const data::CoinRecord& r, const std::string& grade_limit) {
    return r.grade.view() < std::string_view(grade_limit);
}

void screen_list(Session& s, const std::string& grade_limit) {
    auto& c = s.con;
    const int count = s.head_count;
    const std::vector<data::CoinRecord> records = data::read_coins(s.file(2), count);
    int line_count = 0;
    for (int n = 1; n <= count; ++n) {
        s.rec = records[static_cast<std::size_t>(n - 1)];
        // On the screen a line held in no quantity is needed too, whatever its grade.
        if (!below(s.rec, grade_limit) && s.rec.quantity != 0) continue;
        if (line_count == 0) shell::coin_screen_heading(s);
        shell::screen_record_line(s);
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
            shell::coin_screen_heading(s);
        }
    }
    shell::prompt_colour(s);
    c.print_at(18, 20, std::string(needed_below) + grade_limit);
    shell::entry_colour(s);
    shell::ask(s, 20, 20, "END OF FILE - PRESS ENTER - ");
}

void printed_list(Session& s, const std::string& grade_limit) {
    auto& p = s.printer;
    const int count = s.head_count;
    const std::vector<data::CoinRecord> records = data::read_coins(s.file(2), count);
    int line_count = 0;
    for (int n = 1; n <= count; ++n) {
        s.rec = records[static_cast<std::size_t>(n - 1)];
        if (!below(s.rec, grade_limit)) continue;
        if (line_count == 0) shell::coin_printer_heading(s);
        shell::screen_record_line(s);
        s.con.show_progress();
        ++line_count;
        p.tab(10);
        p.print(s.rec.date.view());
        p.tab(22);
        p.print(s.rec.grade.view());
        p.tab(32);
        p.print(s.rec.variety.view());
        p.tab(52);
        p.print(shell::list_form(s.rec.quantity));
        p.tab(57);
        p.print(shell::fixed2(s.rec.cost, 9));
        p.tab(67);
        p.print(shell::fixed2(s.rec.value, 9));
        p.newline();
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
        s.title = std::string(needed_title);
        if (!shell::select_coin_file(s)) return;
        s.read_description(s.selected);
        s.open_coin_file(2, s.fd.file_name);
        s.con.clear();

        const GradeAnswer answer = ask_grade_limit(s, shell::colour::yellow, shell::text::too_high);
        if (answer != GradeAnswer::accepted) {
            s.close(2);
            if (answer == GradeAnswer::menu) return;
            continue;
        }
        const std::string grade_limit = s.entry;
        s.con.clear();
        shell::standard_colour(s);
        s.take_headings();

        const int destination = shell::destination_box(s);
        if (destination == 3) {
            s.close(2);
            continue;
        }
        if (destination == 2) {
            printed_list(s, grade_limit);
        } else {
            screen_list(s, grade_limit);
        }
        s.close(2);
        return;
    }
}

}  // namespace quarvel::reports
