// The grade-limit question the checklist and the needed-coins list share.
#pragma once

#include <string>
#include <string_view>

#include "shell/session.h"

namespace quarvel::reports {

enum class GradeAnswer { menu, again, accepted };
struct GradeLimit {
    GradeAnswer answer;
    std::string typed;  // the limit as typed, when accepted
};

// Shows the three hint lines from row 20 in `hint_colour` (foreground on blue), asks
// "LIST COINS BELOW GRADE   (01-70) " at row 12, column 20 and checks the answer: exactly two
// characters, numeric, not above 71 (`too_high` is the message for that). A refusal is shown
// in the message box.
GradeLimit ask_grade_limit(shell::Session& s, console::Colour hint_colour,
                           std::string_view too_high);

}  // namespace quarvel::reports
