// The coin-file selection: face value, lists of 15 with the more-on-file question, item.
#include "shell/selection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/columns.h"
#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::shell {
namespace {

// The item number stands one place right of its heading.
constexpr std::array<Column, 4> list_columns = {
    {{"ITEM", 4, 5}, {"DENOMINATION", 10, 10}, {"SERIES", 35, 35}, {"YEAR - RECORDS", 65, 65}}};

void list_heading(Session& s, Colour fg) {
    auto& c = s.con;
    c.fg(fg);
    c.locate(1, list_columns[0].heading_col);
    column_headings(c, list_columns);
}

// The item number in bright white, the file's fields in the prompt colour.
void item_line(Session& s, int item, const data::FileDescription& d) {
    auto& c = s.con;
    const std::array<std::string, list_columns.size()> values = {
        list_form(item), d.denomination.str(), d.variety.str(),
        d.first_year.str() + "  " + list_form(d.record_count)};
    c.fg(Colour::bright_white);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 1) prompt_colour(s);
        c.tab(list_columns[i].value_col);
        c.print(values[i]);
    }
    c.newline();
}

// The files of one screen of the list: the master-file record of each item, item 1 first.
struct Screen {
    static constexpr int capacity = 15;
    std::array<std::int16_t, capacity + 1> items{};
    int count = 0;
};

enum class More { this_screen, next_screen, refused };

// Asked when a match is met that the full screen has no room for.
More ask_more(Session& s) {
    s.con.colour(Colour::bright_white, Colour::blue);
    const std::string choice = ask(s, 20, 10, "MORE ON FILE  1=THIS SCREEN  2=NEXT SCREEN ");
    if (wants_menu(choice)) throw BackToMenu{};
    if (choice == "1") return More::this_screen;
    if (choice == "2") return More::next_screen;
    message_box(s, text::must_be_1_or_2);
    return More::refused;
}

// One pass over the master file, listing the files of the face value 15 to a screen; the
// match that does not fit opens the next screen. The screen the user stays on, or nullopt
// when an answer to the more-on-file question was refused.
std::optional<Screen> list_once(Session& s, float sought) {
    auto& c = s.con;
    c.colour(Colour::light_cyan, Colour::blue);
    c.clear();
    list_heading(s, Colour::light_cyan);
    Screen screen;
    for (int r = 1; r <= s.master_count; ++r) {
        const data::FileDescription d = s.read_description(r);
        if (d.face_value != sought) continue;
        if (screen.count == Screen::capacity) {
            switch (ask_more(s)) {
                case More::refused:
                    return std::nullopt;
                case More::this_screen:
                    return screen;
                case More::next_screen:
                    break;
            }
            screen = Screen{};
            prompt_colour(s);
            c.clear();
            list_heading(s, Colour::yellow);
        }
        screen.items[static_cast<std::size_t>(++screen.count)] = static_cast<std::int16_t>(r);
        item_line(s, screen.count, d);
    }
    return screen;
}

// A refused answer to the more-on-file question lists the files again from the first.
Screen list_files(Session& s, float sought) {
    for (;;) {
        if (std::optional<Screen> screen = list_once(s, sought)) return *screen;
    }
}

// The face-value question under the title; what was typed.
std::string ask_face_value(Session& s, std::string_view title) {
    auto& c = s.con;
    standard_colour(s);
    c.clear();
    show_title(s, title);
    c.colour(Colour::light_cyan, Colour::blue);
    c.print_at(12, 20, text::face_value_hint);
    c.colour(Colour::bright_white, Colour::blue);
    c.print_at(22, 25, "press ENTER to return to menu");
    c.colour(Colour::yellow, Colour::blue);
    return ask(s, 10, 20, "FACE VALUE OF DESIRED SERIES ");
}

// The item number on the screen; nullopt once its refusal has been shown.
std::optional<int> ask_item(Session& s, const Screen& screen) {
    s.con.colour(Colour::yellow, Colour::blue);
    std::string typed = ask(s, 23, 20, "ENTER ITEM NUMBER OF DESIRED FILE ");
    if (wants_menu(typed)) throw BackToMenu{};
    if (!numeric_entry_check(typed)) {
        message_box(s, text::non_numeric);
        return std::nullopt;
    }
    const int item = to_int16(read_number(typed));
    if (item < 1) {
        message_box(s, text::less_than_1);
        return std::nullopt;
    }
    if (item > screen.count) {
        message_box(s, text::too_high);
        return std::nullopt;
    }
    return screen.items[static_cast<std::size_t>(item)];
}

}  // namespace

std::optional<int> select_coin_file(Session& s, std::string_view title) {
    for (;;) {  // a refused face value or item, or no file at all, asks the face value again
        std::string face = ask_face_value(s, title);
        if (wants_menu(face)) return std::nullopt;
        if (!numeric_entry_check(face)) {
            message_box(s, text::non_numeric);
            continue;
        }
        const Screen screen = list_files(s, to_single(read_number(face)));
        if (screen.count == 0) {
            message_box(s, text::no_files);
            continue;
        }
        if (const std::optional<int> record = ask_item(s, screen)) return record;
    }
}

}  // namespace quarvel::shell
