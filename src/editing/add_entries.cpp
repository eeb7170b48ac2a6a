// The add screen: the file's last records, then a new record's six fields; each record is
// written before the FileDescription's count that covers it, so the count never runs ahead.
#include "editing/add_entries.h"

#include <algorithm>
#include <string>

#include "data/record_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::editing {
namespace {

using shell::Session;
namespace colour = shell::colour;
namespace text = shell::text;

constexpr int entry_row = 21;
constexpr int date_col = 5, variety_col = 17, grade_col = 39, quantity_col = 47, cost_col = 62,
              value_col = 72;
constexpr std::size_t date_width = 8, variety_width = 20;
constexpr std::string_view full_prompt = "FILE AT MAXIMUM SIZE OF 1000 RECORDS - PRESS ENTER";
constexpr std::string_view new_item = "ENTER NEW ITEM";
constexpr std::string_view seven_blanks = "       ";

std::string& read_at(Session& s, int col) {
    shell::entry_colour(s);
    s.con.locate(entry_row, col);
    s.entry = s.con.read_line();
    return s.entry;
}

void show_at(Session& s, int col, const std::string& text) {
    shell::entry_colour(s);
    s.con.print_at(entry_row, col, text);
}

void list_last_records(Session& s) {
    const int count = s.head_count;
    if (count <= 0) return;
    for (int n = std::max(1, count - 10); n <= count; ++n) {
        s.rec = data::read_coin(s.file(2), n);
        shell::screen_record_line(s);
    }
}

enum class Entry { ok, leave, redraw };

Entry ask_record(Session& s, data::CoinRecord& r) {
    auto& c = s.con;
    read_at(s, date_col);
    if (shell::wants_menu(s.entry)) return Entry::leave;
    if (s.entry.size() > date_width) {
        shell::message_box(s, text::too_long);
        return Entry::redraw;
    }
    r.date.assign(s.entry);

    for (;;) {
        read_at(s, variety_col);
        if (s.entry == "?") return Entry::leave;
        if (s.entry.size() <= variety_width) break;
        shell::message_box(s, text::too_long);
        c.print_at(entry_row, variety_col, std::string(55, ' '));
    }
    r.variety.assign(s.entry);

    for (;;) {
        read_at(s, grade_col);
        if (s.entry == "?") return Entry::leave;
        if (s.entry.empty() || s.entry.size() == 2) break;
        shell::message_box(s, text::two_characters);
        c.print_at(entry_row, grade_col, std::string(35, ' '));
    }
    r.grade.assign(s.entry);

    for (;;) {
        read_at(s, quantity_col);
        if (s.entry.empty()) {
            r.quantity = 0;
            break;
        }
        if (s.entry == "?") return Entry::leave;
        if (shell::numeric_entry_check(s.entry)) {
            r.quantity = shell::to_int16(shell::read_number(s.entry));
            break;
        }
        shell::message_box(s, text::non_numeric);
        c.print_at(entry_row, quantity_col, text::five_blanks);
    }

    for (;;) {
        show_at(s, quantity_col, shell::list_form(r.quantity));
        read_at(s, cost_col);
        if (s.entry.empty()) {
            r.cost = 0;
            break;
        }
        if (s.entry == "?") return Entry::leave;
        if (shell::numeric_entry_check(s.entry)) {
            r.cost = shell::to_single(shell::read_number(s.entry));
            break;
        }
        shell::message_box(s, text::non_numeric);
        c.print_at(entry_row, cost_col, seven_blanks);
    }

    for (;;) {
        show_at(s, cost_col, shell::list_form(r.cost));
        read_at(s, value_col);
        if (s.entry.empty()) {
            r.value = 0;
            break;
        }
        if (s.entry == "?") return Entry::leave;
        if (shell::numeric_entry_check(s.entry)) {
            r.value = shell::to_single(shell::read_number(s.entry));
            break;
        }
        shell::message_box(s, text::non_numeric);
        c.print_at(entry_row, value_col, seven_blanks);
    }
    show_at(s, value_col, shell::list_form(r.value));
    return Entry::ok;
}

}  // namespace

AddEnd add_entries(Session& s) {
    auto& c = s.con;
    for (;;) {  // one pass per new record; a too-long date starts the pass again
        shell::standard_colour(s);
        shell::coin_screen_heading(s);
        // A count above the limit (a damaged master file) is full too: never write past it.
        if (s.head_count >= data::max_coin_records) {
            shell::prompt_colour(s);
            shell::ask(s, 20, 10, full_prompt);
            return AddEnd::menu;
        }
        list_last_records(s);
        c.locate(19, 1);
        shell::coin_column_headings(s);
        c.fg(colour::bright_white);
        c.print_at(23, 5, new_item);

        data::CoinRecord r;
        const Entry e = ask_record(s, r);
        if (e == Entry::leave) return AddEnd::browser;
        if (e == Entry::redraw) continue;

        const int n = s.head_count + 1;
        s.rec = r;
        data::write_coin(s.file(2), n, s.rec);
        // The record is on the disk before the count that covers it.
        s.file(2).flush();
        s.head_count = static_cast<std::int16_t>(n);
        s.fd.record_count = s.head_count;
        s.write_description(s.selected);
        s.master().flush();
    }
}

}  // namespace quarvel::editing
