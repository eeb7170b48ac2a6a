// Colour settings, headings, record lines, questions and boxes shared by every function.
#include "shell/screens.h"

#include <cctype>

#include "shell/master_listing.h"
#include "shell/numbers.h"

namespace quarvel::shell {

void prompt_colour(Session& s) {
    s.con.colour(Colour::yellow, Colour::blue);
}
void entry_colour(Session& s) {
    s.con.colour(Colour::bright_white, Colour::blue);
}
void standard_colour(Session& s) {
    s.con.colour(Colour::light_cyan, Colour::blue);
    s.con.border(Colour::magenta);
}
void box_colour(Session& s) {
    s.con.colour(Colour::light_grey, Colour::blue);
}

void show_title(Session& s, std::string_view title) {
    s.con.colour(Colour::black, Colour::light_grey);
    s.con.print_at(1, 25, title);
    standard_colour(s);
}

void option_lines(Session& s, int col, std::initializer_list<OptionLine> lines) {
    auto& c = s.con;
    c.colour(Colour::black, Colour::cyan);
    for (const OptionLine& line : lines) c.print_at(line.row, col, line.text);
    c.colour(Colour::bright_white, Colour::cyan);
    for (const OptionLine& line : lines) c.print_at(line.row, col + 1, line.text.substr(1, 1));
}

Headings headings_of(const data::FileDescription& d) {
    return {d.denomination, d.variety, d.record_count};
}

void coin_screen_heading(Session& s, const Headings& h) {
    auto& c = s.con;
    c.clear();
    c.fg(Colour::bright_white);
    c.locate(1, 10);
    c.print(h.denomination.view());
    c.print(" ");
    c.print(h.variety.view());
    c.print(list_form(h.count));
    c.print("RECORDS");
    c.newline();
    c.newline();
    coin_column_headings(s);
}

void coin_column_headings(Session& s) {
    auto& c = s.con;
    prompt_colour(s);
    c.tab(5);
    c.print("DATE");
    c.tab(17);
    c.print("VARIETY");
    c.tab(39);
    c.print("GRADE");
    c.tab(47);
    c.print("QTY");
    c.tab(62);
    c.print("COST");
    c.tab(72);
    c.print("VALUE");
    c.newline();
    standard_colour(s);
}

void screen_record_line(Session& s, const data::CoinRecord& r) {
    auto& c = s.con;
    c.tab(5);
    c.print(r.date.view());
    c.tab(17);
    c.print(r.variety.view());
    c.tab(40);
    c.print(r.grade.view());
    c.tab(47);
    c.print(list_form(r.quantity));
    c.tab(58);
    c.print(fixed2(r.cost, 8));
    c.tab(69);
    c.print(fixed2(r.value, 8));
    c.newline();
}

namespace {
// The columns of a printed coin listing, its heading and its record lines alike.
constexpr int print_date_col = 10, print_grade_col = 22, print_variety_col = 32,
              print_quantity_col = 52;
}  // namespace

void printer_record_line(Session& s, const data::CoinRecord& r, const MoneyColumns& money) {
    auto& p = s.printer;
    p.tab(print_date_col);
    p.print(r.date.view());
    p.tab(print_grade_col);
    p.print(r.grade.view());
    p.tab(print_variety_col);
    p.print(r.variety.view());
    p.tab(print_quantity_col);
    p.print(list_form(r.quantity));
    p.tab(money.cost);
    p.print(fixed2(r.cost, money.width));
    p.tab(money.value);
    p.print(fixed2(r.value, money.width));
    p.newline();
}

void coin_printer_heading(Session& s, const Headings& h) {
    auto& p = s.printer;
    p.tab(10);
    p.print(h.denomination.view());
    p.print(" ");
    p.print(h.variety.view());
    p.print("-");
    p.print(list_form(h.count));
    p.print("RECORDS");
    p.newline();
    p.newline();
    p.tab(print_date_col);
    p.print("DATE");
    p.tab(print_grade_col);
    p.print("GRADE");
    p.tab(print_variety_col);
    p.print("VARIETY");
    p.tab(print_quantity_col);
    p.print("QTY");
    p.tab(62);
    p.print("COST");
    p.tab(72);
    p.print("VALUE");
    p.newline();
}

void master_listing_screen_heading(Session& s) {
    auto& c = s.con;
    standard_colour(s);
    c.clear();
    prompt_colour(s);
    c.locate(1, 1);
    master_listing::heading(c);
    standard_colour(s);
}

void master_listing_printer_heading(Session& s) {
    master_listing::heading(s.printer);
}

void archive_listing_heading(Session& s) {
    auto& c = s.con;
    standard_colour(s);
    c.clear();
    c.fg(Colour::light_cyan);
    c.locate(1, 6);
    c.print("DENOMINATION");
    c.tab(27);
    c.print("VARIETY");
    c.tab(59);
    c.print("VALUE");
    c.tab(66);
    c.print("YEAR");
    c.tab(71);
    c.print("FILENAME");
    c.newline();
    standard_colour(s);
}

void value_screen_heading(Session& s) {
    auto& c = s.con;
    c.fg(Colour::yellow);
    c.tab(5);
    c.print("DENONINATION");
    c.tab(25);
    c.print("SERIES");
    c.tab(59);
    c.print("COST");
    c.tab(69);
    c.print("VALUE");
    c.newline();
    standard_colour(s);
}

void value_printer_heading(Session& s) {
    auto& p = s.printer;
    p.tab(5);
    p.print("DENOMINATION");
    p.tab(35);
    p.print("SERIES");
    p.tab(65);
    p.print("COST");
    p.tab(74);
    p.print("VALUE");
    p.newline();
    p.newline();
}

void printer_rule_line(Session& s) {
    s.printer.tab(5);
    s.printer.print(std::string(74, '_'));
    s.printer.newline();
}

std::string read_entry(Session& s) {
    entry_colour(s);
    return s.con.read_line();
}

std::string ask(Session& s, int row, int col, std::string_view prompt) {
    s.con.print_at(row, col, prompt);
    return read_entry(s);
}

std::string ask_prompted(Session& s, int row, int col, std::string_view prompt) {
    prompt_colour(s);
    return ask(s, row, col, prompt);
}

std::string upper(std::string_view text) {
    std::string u(text);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

void message_box(Session& s, std::string_view message) {
    s.last_message = std::string(message);
    s.con.beep();
    s.con.choice_box(message, {18, 20, 22, 60}, "OK", "", "");
    box_colour(s);
}

Button button_box(Session& s, std::string_view box_message, const BoxPlace& at,
                  std::string_view caption1, std::string_view caption2, std::string_view caption3) {
    s.con.show_mouse();
    const Button pressed = s.con.choice_box(box_message, at, caption1, caption2, caption3);
    s.con.hide_mouse();
    box_colour(s);
    return pressed;
}

Button choice_12_17(Session& s, std::string_view box_message, std::string_view caption1,
                    std::string_view caption2, std::string_view caption3) {
    return button_box(s, box_message, {12, 10, 17, 70}, caption1, caption2, caption3);
}

Destination destination_box(Session& s, Destinations offered) {
    constexpr std::string_view question = "LIST TO;|";
    if (offered == Destinations::printer_only) {
        return choice_12_17(s, question, "PRINTER", "CANCEL", "") == Button::first
                   ? Destination::printer
                   : Destination::cancel;
    }
    switch (choice_12_17(s, question, "SCREEN", "PRINTER", "CANCEL")) {
        case Button::first:
            return Destination::screen;
        case Button::second:
            return Destination::printer;
        default:
            return Destination::cancel;
    }
}

}  // namespace quarvel::shell
