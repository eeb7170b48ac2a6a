// Change coin data: a pointer over the screen's record rows, then the chosen record's six
// fields asked in turn, ENTER alone keeping a field.
#include "editing/change_coin_data.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "console/keys.h"
#include "data/record_file.h"
#include "rules/stored_fields.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::editing {
namespace {

using shell::Colour;
using shell::Session;
namespace text = shell::text;

// The pointer moves over the record rows of the screen; the rows under them show the record
// under the pointer, then take the changed fields.
constexpr int first_row = 4, last_row = 18;
constexpr int headings_row = 19, record_row = 20, entry_row = 21, hint_row = 22, help_row = 23;
constexpr int hint_col = 30, help_col = 5;
constexpr int date_col = 5, variety_col = 17, grade_col = 39, grade_shown_col = 40,
              quantity_col = 47, cost_col = 62, value_col = 72;
constexpr int mark_cols[] = {3, 35, 44, 56};
constexpr int close_mark_col = 78;
// While no key comes, the record under the pointer is read and shown again now and then.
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

// Without colours the marks would be only bold, easily lost on the row: they stand out.
void pointer_marks(Session& s, int row, bool shown) {
    s.con.stand_out(shown);
    for (int col : mark_cols) s.con.print_at(row, col, shown ? ">" : " ");
    s.con.print_at(row, close_mark_col, shown ? "<" : " ");
    s.con.stand_out(false);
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

// Date and variety: ENTER keeps the field and shows it where the entry was. The entry as
// typed, or nullopt for "?".
template <typename Text>
std::optional<std::string> text_field(Session& s, int col, Text& field) {
    const std::string entry = ask_field(s, col, text::hint_space);
    if (entry == "?") return std::nullopt;
    if (entry.empty()) {
        s.con.print_at(entry_row, col, field.view());
    } else {
        field.assign(entry);
    }
    return entry;
}

// Two digits up to the top grade; "00" blanks the grade, ENTER keeps it.
Field grade_field(Session& s, data::CoinRecord& r) {
    const std::string hint_grade = std::string(text::hint_00) + "      ";
    for (;;) {
        const std::string typed = ask_field(s, grade_col, hint_grade);
        if (typed == "?") return Field::terminated;
        if (typed.empty()) {
            s.con.print_at(entry_row, grade_shown_col, r.grade.view());
            return Field::stored;
        }
        if (typed.size() != 2) {
            shell::message_box(s, text::two_characters);
            s.con.print_at(entry_row, grade_col, text::five_blanks);
            continue;
        }
        std::string checked = typed;
        if (!shell::numeric_entry_check(checked)) {
            shell::message_box(s, text::non_numeric);
            continue;
        }
        if (shell::read_number(checked) > rules::top_grade) {
            shell::message_box(s, text::too_high);
            continue;
        }
        r.grade.assign(typed == "00" ? "  " : typed);
        return Field::stored;
    }
}

// Quantity, cost and value: ENTER keeps (`on_entry` gets nullopt), a non-numeric entry
// is asked again; otherwise `on_entry` gets the number read. What is stored is then shown
// in its list form, as `shown` gives it.
template <typename Read, typename Shown>
Field numeric_field(Session& s, int col, std::string_view hint, Read on_entry, Shown shown) {
    for (;;) {
        std::string entry = ask_field(s, col, hint);
        if (entry == "?") return Field::terminated;
        if (entry.empty()) {
            on_entry(std::optional<double>());
            break;
        }
        if (!shell::numeric_entry_check(entry)) {
            shell::message_box(s, text::non_numeric);
            s.con.print_at(entry_row, col, text::five_blanks);
            continue;
        }
        on_entry(std::optional<double>(shell::read_number(entry)));
        break;
    }
    shell::entry_colour(s);
    s.con.print_at(entry_row, col, shown());
    return Field::stored;
}

Field amount_fields(Session& s, data::CoinRecord& r) {
    const std::string hint_quantity = std::string(text::hint_0) + "  ";
    const bool terminated =
        numeric_field(
            s, quantity_col, hint_quantity,
            [&](std::optional<double> typed) {
                if (typed) r.quantity = shell::to_int16(*typed);
            },
            [&] { return shell::list_form(r.quantity); }) == Field::terminated ||
        numeric_field(
            s, cost_col, text::hint_0,
            [&](std::optional<double> typed) {
                r.cost = typed ? shell::to_single(*typed) : kept_real(r.cost);
            },
            [&] { return shell::list_form(r.cost); }) == Field::terminated ||
        numeric_field(
            s, value_col, text::hint_0,
            [&](std::optional<double> typed) {
                r.value = typed ? shell::to_single(*typed) : kept_real(r.value);
            },
            [&] { return shell::list_form(r.value); }) == Field::terminated;
    return terminated ? Field::terminated : Field::stored;
}

// The record as it stands under its headings, with the hints for changing it.
void show_change_rows(Session& s, const data::CoinRecord& r) {
    auto& c = s.con;
    c.print_at(entry_row, 1, text::blank_line);
    c.fg(Colour::light_cyan);
    c.print_at(hint_row, help_col, terminate_help);
    c.fg(Colour::bright_white);
    c.print_at(help_row, help_col, change_help);
    c.locate(headings_row, 1);
    shell::coin_column_headings(s);
    c.fg(Colour::bright_white);
    c.locate(record_row, 1);
    shell::screen_record_line(s, r);
}

// Writes the changed record. A record blanked by its date that is the last one leaves the
// file at once; any other stays counted until a sort.
void store_change(Session& s, shell::OpenCoinFile& f, int chosen, const data::CoinRecord& r,
                  bool blanked) {
    data::write_coin(f.file(), chosen, r);
    f.file().flush();
    if (blanked && chosen == f.headings.count) {
        --f.headings.count;
        f.fd.record_count = f.headings.count;
        f.write_description();
        s.master().flush();
    }
}

ChangeEnd change_entry(Session& s, shell::OpenCoinFile& f, int chosen, data::CoinRecord r) {
    show_change_rows(s, r);
    const std::optional<std::string> date_entry = text_field(s, date_col, r.date);
    if (!date_entry || !text_field(s, variety_col, r.variety) ||
        grade_field(s, r) == Field::terminated || amount_fields(s, r) == Field::terminated) {
        return ChangeEnd::redraw;
    }
    store_change(s, f, chosen, r, !date_entry->empty() && date_entry->front() == ' ');
    shell::standard_colour(s);
    return ChangeEnd::redraw;
}

}  // namespace

ChangeEnd change_coin_data(Session& s, shell::OpenCoinFile& f, int first_record) {
    auto& c = s.con;
    c.print_at(record_row, 1, text::blank_line);
    c.print_at(entry_row, 1, text::blank_line);
    c.fg(Colour::yellow);
    c.print_at(entry_row, hint_col, text::menu_reminder);
    c.fg(Colour::bright_white);
    c.print_at(help_row, help_col, pointer_help);

    int row = first_row;
    pointer_marks(s, row, true);
    for (;;) {
        const int chosen = first_record + row - first_row;
        const data::CoinRecord r = data::read_coin(f.file(), chosen);
        c.locate(record_row, 1);
        shell::screen_record_line(s, r);
        c.print_at(entry_row, 1, ten_blanks);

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
