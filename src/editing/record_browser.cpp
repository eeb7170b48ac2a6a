// The record browser as a loop over its states, so paging, changing and adding a thousand
// times never deepens the stack.
#include "editing/record_browser.h"

#include "console/keys.h"
#include "data/record_file.h"
#include "editing/add_entries.h"
#include "editing/change_coin_data.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::editing {
namespace {

using shell::Colour;
using shell::Session;

constexpr int lines_per_screen = 15;
constexpr std::string_view no_records = "NO RECORDS IN THIS FILE";
constexpr std::string_view menu_word = " MENU      ";

struct Browser {
    int resume = 1;    // where browsing starts again after the add screen
    int position = 0;  // the record last drawn; record count + 1 at the end wait
    int lines = 0;     // record lines since the last heading; 0 starts a new screen
};

enum class Step { empty_check, draw, advance, page_wait, end_wait, leave };

void command_lines(Session& s) {
    auto& c = s.con;
    c.fg(Colour::yellow);
    c.print_at(20, 8, shell::text::cmd_change);
    c.fg(Colour::light_green);
    c.print_at(20, 32, shell::text::cmd_add);
    c.fg(Colour::light_cyan);
    c.print_at(20, 57, shell::text::menu_reminder);
    c.fg(Colour::bright_white);
    c.print_at(21, 15, shell::text::cmd_next);
    c.fg(Colour::yellow);
    c.print_at(21, 45, shell::text::cmd_back);
}

std::string wait_key(Session& s) {
    return shell::upper(s.con.read_key());
}

// A change ends by drawing the screen that holds the changed record, or the file's last
// records when it was made at the end.
void redraw_after_change(const shell::OpenCoinFile& f, Browser& b) {
    if (f.headings.count < b.position) --b.position;
    if (f.headings.count > lines_per_screen) {
        b.position -= lines_per_screen - 1;
    } else {
        b.position = 1;
    }
    b.lines = 0;
}

// C: the pointer over the screen from `first` on, then the screen drawn again.
Step change(Session& s, shell::OpenCoinFile& f, Browser& b, int first) {
    if (change_coin_data(s, f, first) == ChangeEnd::menu) return Step::leave;
    redraw_after_change(f, b);
    return Step::draw;
}

Step page_wait(Session& s, shell::OpenCoinFile& f, Browser& b) {
    const int first = b.position - (lines_per_screen - 1);
    command_lines(s);
    s.con.fg(Colour::yellow);
    s.con.print_at(1, 1, shell::list_form(first));
    for (;;) {
        const std::string k = wait_key(s);
        if (k == "C") return change(s, f, b, first);
        if (k == "A") {
            b.resume = first;
            return add_entries(s, f) == AddEnd::menu ? Step::leave : Step::empty_check;
        }
        if (k == "?") return Step::leave;
        if (k == "X") {
            b.position = b.position > 29 ? b.position - 30 : 0;
            return Step::advance;
        }
        if (k == console::key::typed(console::key::enter)) return Step::advance;
    }
}

Step end_wait(Session& s, shell::OpenCoinFile& f, Browser& b) {
    const int first = b.position - b.lines;
    shell::prompt_colour(s);
    s.con.print_at(1, 1, shell::list_form(first));
    command_lines(s);
    shell::prompt_colour(s);
    s.con.print_at(21, 24, menu_word);
    for (;;) {
        const std::string k = wait_key(s);
        if (k == "C") return change(s, f, b, first);
        if (k == "A") {
            if (b.position > lines_per_screen - 1) b.resume = b.position - (lines_per_screen - 1);
            return add_entries(s, f) == AddEnd::menu ? Step::leave : Step::empty_check;
        }
        if (k == "?" || k == console::key::typed(console::key::enter)) return Step::leave;
        if (k == "X") {
            const int count = f.headings.count;
            if (count >= 16 && count <= 29) {
                b.position = 0;
                b.lines = 0;
                return Step::advance;
            }
            if (count >= 30) {
                b.position = count - b.lines - lines_per_screen;
                b.lines = 0;
                return Step::advance;
            }
            // A file of one screen has nowhere to go back to.
        }
    }
}

}  // namespace

void browse(Session& s, shell::OpenCoinFile& f) {
    Browser b;
    const std::int16_t& count = f.headings.count;  // an add or a blanked last record moves it
    Step step = Step::empty_check;
    for (;;) {
        switch (step) {
            case Step::empty_check:
                if (count == 0) {
                    shell::message_box(s, no_records);
                    step = Step::leave;
                    break;
                }
                b.lines = 0;
                b.position = b.resume;
                step = b.position > count ? Step::end_wait : Step::draw;
                break;
            case Step::draw:
                shell::standard_colour(s);
                if (b.lines == 0) shell::coin_screen_heading(s, f.headings);
                shell::screen_record_line(s, data::read_coin(f.file(), b.position));
                ++b.lines;
                if (b.lines == lines_per_screen && b.position != count) {
                    b.lines = 0;
                    step = Step::page_wait;
                } else {
                    step = Step::advance;
                }
                break;
            case Step::advance:
                ++b.position;
                step = b.position <= count ? Step::draw : Step::end_wait;
                break;
            case Step::page_wait:
                step = page_wait(s, f, b);
                break;
            case Step::end_wait:
                step = end_wait(s, f, b);
                break;
            case Step::leave:
                return;
        }
    }
}

void edit_one_file(Session& s) {
    std::optional<shell::OpenCoinFile> chosen = shell::choose_coin_file(s, edit_one_file_title);
    if (!chosen) return;
    s.con.clear();
    shell::standard_colour(s);
    browse(s, *chosen);
}

}  // namespace quarvel::editing
