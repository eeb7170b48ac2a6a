// The add screen: the file's last records, then a new record's six fields; each record is
// written before the FileDescription's count that covers it, so the count never runs ahead.
#include "editing/add_entries.h"

#include <algorithm>
#include <optional>
#include <string>

#include "collection/add_records.h"
#include "collection/record_fields.h"
#include "data/record_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::editing {
namespace {

using shell::Colour;
using shell::Session;
namespace text = shell::text;

constexpr int entry_row = 21;
constexpr int date_col = 5, variety_col = 17, grade_col = 39, quantity_col = 47, cost_col = 62,
              value_col = 72;
using collection::RecordField;
constexpr std::string_view full_prompt = "FILE AT MAXIMUM SIZE OF 1000 RECORDS - PRESS ENTER";
constexpr std::string_view new_item = "ENTER NEW ITEM";
constexpr std::string_view seven_blanks = "       ";

std::string read_at(Session& s, int col) {
    shell::entry_colour(s);
    s.con.locate(entry_row, col);
    return s.con.read_line();
}

void show_at(Session& s, int col, const std::string& text) {
    shell::entry_colour(s);
    s.con.print_at(entry_row, col, text);
}

void list_last_records(Session& s, shell::OpenCoinFile& f) {
    const int count = f.headings.count;
    if (count <= 0) return;
    for (int n = std::max(1, count - 10); n <= count; ++n) {
        shell::screen_record_line(s, data::read_coin(f.file(), n));
    }
}

// A field before the one being asked, shown again in its list form before each asking.
struct Shown {
    int col = 0;
    std::string text;
};

// Quantity, cost and value: ENTER alone is 0, a non-numeric entry is blanked and asked
// again; nullopt for "?".
std::optional<double> numeric_field(Session& s, int col, std::string_view blanks,
                                    const std::optional<Shown>& before) {
    for (;;) {
        if (before) show_at(s, before->col, before->text);
        std::string entry = read_at(s, col);
        if (entry.empty()) return 0.0;
        if (entry == "?") return std::nullopt;
        if (shell::numeric_entry_check(entry)) return shell::read_number(entry);
        shell::message_box(s, text::non_numeric);
        s.con.print_at(entry_row, col, blanks);
    }
}

// A text field asked until `fits` accepts it; nullopt for "?".
template <typename Fits>
std::optional<std::string> text_field(Session& s, int col, std::string_view refusal, int blanks,
                                      Fits fits) {
    for (;;) {
        std::string entry = read_at(s, col);
        if (entry == "?") return std::nullopt;
        if (fits(entry)) return entry;
        shell::message_box(s, refusal);
        s.con.print_at(entry_row, col, std::string(static_cast<std::size_t>(blanks), ' '));
    }
}

enum class Entry { ok, leave, redraw };

Entry ask_record(Session& s, data::CoinRecord& r) {
    const std::string date = read_at(s, date_col);
    if (shell::wants_menu(date)) return Entry::leave;
    if (!collection::fits(RecordField::date, date)) {
        shell::message_box(s, text::too_long);
        return Entry::redraw;
    }
    r.date.assign(date);

    const auto variety = text_field(s, variety_col, text::too_long, 55, [](const std::string& e) {
        return collection::fits(RecordField::variety, e);
    });
    if (!variety) return Entry::leave;
    r.variety.assign(*variety);

    const auto grade = text_field(s, grade_col, text::two_characters, 35, [](const std::string& e) {
        return collection::fits(RecordField::grade, e);
    });
    if (!grade) return Entry::leave;
    r.grade.assign(*grade);

    const auto quantity = numeric_field(s, quantity_col, text::five_blanks, std::nullopt);
    if (!quantity) return Entry::leave;
    r.quantity = shell::to_int16(*quantity);

    const auto cost =
        numeric_field(s, cost_col, seven_blanks, Shown{quantity_col, shell::list_form(r.quantity)});
    if (!cost) return Entry::leave;
    r.cost = shell::to_single(*cost);

    const auto value =
        numeric_field(s, value_col, seven_blanks, Shown{cost_col, shell::list_form(r.cost)});
    if (!value) return Entry::leave;
    r.value = shell::to_single(*value);
    show_at(s, value_col, shell::list_form(r.value));
    return Entry::ok;
}

}  // namespace

AddEnd add_entries(Session& s, shell::OpenCoinFile& f) {
    auto& c = s.con;
    for (;;) {  // one pass per new record; a too-long date starts the pass again
        shell::standard_colour(s);
        shell::coin_screen_heading(s, f.headings);
        // A count above the limit (a damaged master file) is full too: never write past it.
        if (f.headings.count >= data::max_coin_records) {
            shell::prompt_colour(s);
            shell::ask(s, 20, 10, full_prompt);
            return AddEnd::menu;
        }
        list_last_records(s, f);
        c.locate(19, 1);
        shell::coin_column_headings(s);
        c.fg(Colour::bright_white);
        c.print_at(23, 5, new_item);

        data::CoinRecord r;
        const Entry e = ask_record(s, r);
        if (e == Entry::leave) return AddEnd::browser;
        if (e == Entry::redraw) continue;

        f.headings.count = static_cast<std::int16_t>(collection::append_in_place(
            f.file(), s.master(), f.selected, f.fd, f.headings.count, r));
    }
}

}  // namespace quarvel::editing
