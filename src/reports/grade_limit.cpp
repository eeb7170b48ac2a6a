// The grade-limit question and its three refusals.
#include "reports/grade_limit.h"

#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::reports {

// Asks once and leaves the repeating to the caller: list_needed_coins goes back to its file
// selection on `again`.
GradeLimit ask_grade_limit(shell::Session& s, console::Colour hint_colour,
                           std::string_view too_high) {
    auto& c = s.con;
    c.colour(hint_colour, shell::Colour::blue);
    c.print_at(20, 20, shell::text::grade_hint_missing);
    c.print_at(21, 20, shell::text::grade_hint_all);
    c.print_at(22, 20, shell::text::grade_hint_excluded);
    shell::entry_colour(s);
    const std::string typed = shell::ask(s, 12, 20, shell::text::grade_prompt);
    if (shell::wants_menu(typed)) return {GradeAnswer::menu, {}};
    std::string checked = typed;
    std::string_view message;
    // Callers compare grades as text, so the leading zero matters: against "5" a grade "40" would
    // count as below.
    if (typed.size() != 2) {
        message = shell::text::two_characters;
    } else if (!shell::numeric_entry_check(checked)) {
        message = shell::text::non_numeric;
    } else if (shell::read_number(checked) > 71) {
        // 71 passes, so that "below 71" can take in grade 70; 72 is refused.
        message = too_high;
    }
    // An empty message means accepted, so `too_high` must not be empty.
    if (message.empty()) return {GradeAnswer::accepted, typed};
    shell::message_box(s, message);
    return {GradeAnswer::again, {}};
}

}  // namespace quarvel::reports
