// The coin-file selection: face value, lists of 15 with the more-on-file question, item.
#include "shell/selection.h"

#include <array>

#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::shell {
namespace {

void list_heading(Session& s, int fg) {
    auto& c = s.con;
    c.fg(fg);
    c.print_at(1, 4, "ITEM");
    c.tab(10);
    c.print("DENOMINATION");
    c.tab(35);
    c.print("SERIES");
    c.tab(65);
    c.print("YEAR - RECORDS");
    c.newline();
}

void item_line(Session& s, int item, const data::FileDescription& d) {
    auto& c = s.con;
    c.fg(colour::bright_white);
    c.tab(5);
    c.print(list_form(item));
    prompt_colour(s);
    c.tab(10);
    c.print(d.denomination.view());
    c.tab(35);
    c.print(d.variety.view());
    c.tab(65);
    c.print(d.first_year.view());
    c.print("  ");
    c.print(list_form(d.record_count));
    c.newline();
}

}  // namespace

std::optional<int> select_coin_file(Session& s, std::string_view title) {
    auto& c = s.con;
    for (;;) {  // every error but one starts again at the face-value question
        standard_colour(s);
        c.clear();
        std::string page_choice;
        show_title(s, title);
        c.colour(colour::light_cyan, colour::blue);
        c.print_at(12, 20, text::face_value_hint);
        c.colour(colour::bright_white, colour::blue);
        c.print_at(22, 25, "press ENTER to return to menu");
        c.colour(colour::yellow, colour::blue);
        std::string face = ask(s, 10, 20, "FACE VALUE OF DESIRED SERIES ");
        if (wants_menu(face)) return std::nullopt;
        if (!numeric_entry_check(face)) {
            message_box(s, text::non_numeric);
            continue;
        }
        const float sought = to_single(read_number(face));

        std::array<std::int16_t, 16> items{};
        int item_count = 0;
        bool restart_list = true;
        while (restart_list) {
            restart_list = false;
            c.colour(colour::light_cyan, colour::blue);
            c.clear();
            list_heading(s, colour::light_cyan);
            item_count = 0;
            int match_count = 0;
            for (int r = 1; r <= s.master_count; ++r) {
                const data::FileDescription d = s.read_description(r);
                if (d.face_value == sought) {
                    ++match_count;
                    if (match_count < 16) {
                        items[static_cast<std::size_t>(++item_count)] =
                            static_cast<std::int16_t>(r);
                        item_line(s, item_count, d);
                    }
                }
                if (match_count != 16) continue;
                // A 16th match was met and not shown: ask, then read it again.
                match_count = 0;
                --r;
                c.colour(colour::bright_white, colour::blue);
                page_choice = ask(s, 20, 10, "MORE ON FILE  1=THIS SCREEN  2=NEXT SCREEN ");
                if (wants_menu(page_choice)) throw BackToMenu{};
                if (page_choice != "1" && page_choice != "2") {
                    message_box(s, text::must_be_1_or_2);
                    restart_list = true;
                    break;
                }
                if (page_choice == "1") break;
                item_count = 0;
                prompt_colour(s);
                c.clear();
                list_heading(s, colour::yellow);
            }
        }
        if (item_count == 0 && page_choice.empty()) {
            message_box(s, text::no_files);
            continue;
        }
        c.colour(colour::yellow, colour::blue);
        std::string typed = ask(s, 23, 20, "ENTER ITEM NUMBER OF DESIRED FILE ");
        if (wants_menu(typed)) throw BackToMenu{};
        if (!numeric_entry_check(typed)) {
            message_box(s, text::non_numeric);
            continue;
        }
        const int item = to_int16(read_number(typed));
        if (item < 1) {
            message_box(s, text::less_than_1);
            continue;
        }
        if (item > item_count) {
            message_box(s, text::too_high);
            continue;
        }
        return items[static_cast<std::size_t>(item)];
    }
}

}  // namespace quarvel::shell
