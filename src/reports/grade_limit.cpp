// The grade-limit question and its three refusals.
#include "reports/grade_limit.h"

#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::reports {

GradeAnswer ask_grade_limit(shell::Session& s, int hint_colour, std::string_view too_high) {
    auto& c = s.con;
    c.colour(hint_colour, shell::colour::blue);
    c.print_at(20, 20, shell::text::grade_hint_missing);
    c.print_at(21, 20, shell::text::grade_hint_all);
    c.print_at(22, 20, shell::text::grade_hint_excluded);
    shell::entry_colour(s);
    shell::ask(s, 12, 20, shell::text::grade_prompt);
    if (shell::wants_menu(s.entry)) return GradeAnswer::menu;
    std::string_view message;
    if (s.entry.size() != 2) {
        message = shell::text::two_characters;
    } else if (!shell::numeric_entry_check(s.entry)) {
        message = shell::text::non_numeric;
    } else if (shell::read_number(s.entry) > 71) {
        message = too_high;
    }
    if (message.empty()) return GradeAnswer::accepted;
    shell::message_box(s, message);
    return GradeAnswer::again;
}

}  // namespace quarvel::reports
