// Change coin data: a pointer over the screen's record rows, then the chosen record's six
// fields asked in turn, ENTER alone keeping a field.
#include "editing/change_coin_data.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "console/keys.h"
#include "data/record_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::editing {
namespace {

using shell::Session;
namespace colour = shell::colour;
namespace text = shell::text;

constexpr int first_row = 4, last_row = 18;
constexpr int entry_row = 21, hint_row = 22, hint_col = 30;
constexpr int date_col = 5, variety_col = 17, grade_col = 39, grade_shown_col = 40,
              quantity_col = 47, cost_col = 62, value_col = 72;
constexpr int mark_cols[] = {3, 35, 44, 56};
constexpr int close_mark_col = 78;
// While no key comes, row 20 is read again now and then: the record under the pointer.
constexpr int pointer_poll_ms = 500;

constexpr std::string_view pointer_help =
    "MOVE POINTER TO THE ITEM TO BE CHANGED - THEN PRESS ENTER";
constexpr std::string_view terminate_help = " ? = TERMINATE CHANGE ";
constexpr std::string_view change_help =
    "ENTER NEW DATA - PRESS ENTER FOR DATA THAT DOES NOT CHANGE";
constexpr std::string_view ten_blanks = "          ";

// The code the program compares: the scan code of an extended key, else the character's,
// so capital H and P move the pointer as the cursor keys do.
int key_code(const std::string& k) {
    if (k.size() == 2 && k[0] == '\0') return static_cast<unsigned char>(k[1]);
    return k.empty() ? 0 : static_cast<unsigned char>(k[0]);
}

void pointer_marks(Session& s, int row, bool shown) {
    for (int col : mark_cols) s.con.print_at(row, col, shown ? ">" : " ");
    s.con.print_at(row, close_mark_col, shown ? "<" : " ");
}

std::string ask_field(Session& s, int col, std::string_view hint) {
    shell::prompt_colour(s);
    s.con.print_at(hint_row, hint_col, hint);
    shell::entry_colour(s);
    s.con.locate(entry_row, col);
    return s.con.read_line();
}

// A kept real goes through its list form, so it comes back at 7 significant digits. The
// exponent is read with it: a kept 1.234568E+07 must not come back as 1.234568.
float kept_real(float value) {
    return static_cast<float>(std::strtod(shell::list_form(value).c_str(), nullptr));
}

enum class Field { stored, terminated };

// Quantity, cost and value: ENTER keeps (`on_entry` gets nullopt), a non-numeric entry
// is asked again; otherwise `on_entry` gets the number read.
template <typename Read>
Field numeric_field(Session& s, int col, std::string_view hint, Read on_entry) {
    for (;;) {
        std::string entry = ask_field(s, col, hint);
        if (entry == "?") return Field::terminated;
        if (entry.empty()) {
            on_entry(std::optional<double>());
            return Field::stored;
        }
        if (!shell::numeric_entry_check(entry)) {
            shell::message_box(s, text::non_numeric);
            s.con.print_at(entry_row, col, text::five_blanks);
            continue;
        }
        on_entry(std::optional<double>(shell::read_number(entry)));
        return Field::stored;
    }
}

ChangeEnd change_entry(Session& s, shell::OpenCoinFile& f, int chosen, data::CoinRecord r) {
    auto& c = s.con;
    c.print_at(entry_row, 1, text::blank_line);
    c.fg(colour::light_cyan);
    c.print_at(hint_row, 5, terminate_help);
    c.fg(colour::bright_white);
    c.print_at(23, 5, change_help);
    c.locate(19, 1);
    shell::coin_column_headings(s);
    c.fg(colour::bright_white);
    c.locate(20, 1);
    shell::screen_record_line(s, r);

    const std::string hint_grade = std::string(text::hint_00) + "      ";
    const std::string hint_quantity = std::string(text::hint_0) + "  ";

    const std::string date_entry = ask_field(s, date_col, text::hint_space);
    if (date_entry == "?") return ChangeEnd::redraw;
    if (date_entry.empty()) {
        c.print_at(entry_row, date_col, r.date.view());
    } else {
        r.date.assign(date_entry);
    }

    const std::string variety = ask_field(s, variety_col, text::hint_space);
    if (variety == "?") return ChangeEnd::redraw;
    if (variety.empty()) {
        c.print_at(entry_row, variety_col, r.variety.view());
    } else {
        r.variety.assign(variety);
    }

    for (;;) {
        const std::string typed = ask_field(s, grade_col, hint_grade);
        if (typed == "?") return ChangeEnd::redraw;
        if (typed.empty()) {
            c.print_at(entry_row, grade_shown_col, r.grade.view());
            break;
        }
        if (typed.size() != 2) {
            shell::message_box(s, text::two_characters);
            c.print_at(entry_row, grade_col, text::five_blanks);
            continue;
        }
        std::string checked = typed;
        if (!shell::numeric_entry_check(checked)) {
            shell::message_box(s, text::non_numeric);
            continue;
        }
        if (shell::read_number(checked) > 70) {
            shell::message_box(s, text::too_high);
            continue;
        }
        // "00" is how a grade is blanked; every other grade is kept as typed.
        r.grade.assign(typed == "00" ? "  " : typed);
        break;
    }

    if (numeric_field(s, quantity_col, hint_quantity, [&](std::optional<double> typed) {
            if (typed) r.quantity = shell::to_int16(*typed);
        }) == Field::terminated) {
        return ChangeEnd::redraw;
    }
    shell::entry_colour(s);
    c.print_at(entry_row, quantity_col, shell::list_form(r.quantity));

    if (numeric_field(s, cost_col, text::hint_0, [&](std::optional<double> typed) {
            r.cost = typed ? shell::to_single(*typed) : kept_real(r.cost);
        }) == Field::terminated) {
        return ChangeEnd::redraw;
    }
    shell::entry_colour(s);
    c.print_at(entry_row, cost_col, shell::list_form(r.cost));

    if (numeric_field(s, value_col, text::hint_0, [&](std::optional<double> typed) {
            r.value = typed ? shell::to_single(*typed) : kept_real(r.value);
        }) == Field::terminated) {
        return ChangeEnd::redraw;
    }
    shell::entry_colour(s);
    c.print_at(entry_row, value_col, shell::list_form(r.value));

    data::write_coin(f.file(), chosen, r);
    f.file().flush();
    // A blanked last record leaves the file at once; any other stays counted until a sort.
    if (!date_entry.empty() && date_entry[0] == ' ' && chosen == f.headings.count) {
        --f.headings.count;
        f.fd.record_count = f.headings.count;
        f.write_description();
        s.master().flush();
    }
    shell::standard_colour(s);
    return ChangeEnd::redraw;
}

}  // namespace

ChangeEnd change_coin_data(Session& s, shell::OpenCoinFile& f, int first_record) {
    auto& c = s.con;
    c.print_at(20, 1, text::blank_line);
    c.print_at(21, 1, text::blank_line);
    c.fg(colour::yellow);
    c.print_at(21, 30, text::menu_reminder);
    c.fg(colour::bright_white);
    c.print_at(23, 5, pointer_help);

    int row = first_row;
    pointer_marks(s, row, true);
    for (;;) {
        const int chosen = first_record + row - first_row;
        const data::CoinRecord r = data::read_coin(f.file(), chosen);
        c.locate(20, 1);
        shell::screen_record_line(s, r);
        c.print_at(21, 1, ten_blanks);

        const std::string k = c.read_key(pointer_poll_ms);
        if (k.empty()) continue;
        if (k == "?") return ChangeEnd::menu;
        const int code = key_code(k);
        if (code == console::key::enter) {
            const ChangeEnd end = change_entry(s, f, chosen, r);
            shell::standard_colour(s);
            return end;
        }
        const int old_row = row;
        if (code == console::key::scan_up) row = row == first_row ? last_row : row - 1;
        if (code == console::key::scan_down) row = row == last_row ? first_row : row + 1;
        pointer_marks(s, old_row, false);
        pointer_marks(s, row, true);
    }
}

}  // namespace quarvel::editing
