// Colour settings, headings, record lines, questions and boxes shared by every function.
#include "shell/screens.h"

#include <array>
#include <cctype>

#include "shell/columns.h"
#include "shell/master_listing.h"
#include "shell/numbers.h"

namespace quarvel::shell {

// These helpers change the console's colour in force, which stays until the next change. Code that
// prints must therefore know which helper or box ran last.
void prompt_colour(Session& s) {
    s.con.colour(Colour::yellow, Colour::blue);
}
void entry_colour(Session& s) {
    s.con.colour(Colour::bright_white, Colour::blue);
}
// The one colour helper here that also sets the border, so it undoes any change to that as well.
void standard_colour(Session& s) {
    s.con.colour(Colour::light_cyan, Colour::blue);
    s.con.border(Colour::magenta);
}
void box_colour(Session& s) {
    s.con.colour(Colour::light_grey, Colour::blue);
}

// Leaves the standard colour in force, whatever the caller had set before.
void show_title(Session& s, std::string_view title) {
    s.con.colour(Colour::black, Colour::light_grey);
    s.con.print_at(1, 25, title);
    standard_colour(s);
}

void option_lines(Session& s, int col, std::initializer_list<OptionLine> lines) {
    auto& c = s.con;
    c.colour(Colour::black, Colour::cyan);
    // Two passes, one for each colour: the whole bars first, then the key letters over them. With
    // " ADD" at column 10 the bar starts at 10 and the A is printed again at 11. No text may be
    // empty, because substr(1, 1) throws on an empty view.
    for (const OptionLine& line : lines) c.print_at(line.row, col, line.text);
    c.colour(Colour::bright_white, Colour::cyan);
    for (const OptionLine& line : lines) c.print_at(line.row, col + 1, line.text.substr(1, 1));
}

// The count is a copy, so a listing can change it without touching the description.
Headings headings_of(const data::FileDescription& d) {
    return {d.denomination, d.variety, d.record_count};
}

// Sets only the foreground, so the background in force on entry stays. The count needs no blanks
// around it: list_form turns 12 into " 12 ". The column headings end in the standard colour, ready
// for the record lines.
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

namespace {

// A coin file's records on the screen: the grade, the cost and the value stand off their
// headings.
constexpr std::array<Column, 6> screen_coin_columns = {{{"DATE", 5, 5},
                                                        {"VARIETY", 17, 17},
                                                        {"GRADE", 39, 40},
                                                        {"QTY", 47, 47},
                                                        {"COST", 62, 58},
                                                        {"VALUE", 72, 69}}};
// A coin file's records on paper; the cost and the value stand where the report's
// MoneyColumns say, so their value columns here are unused.
constexpr std::array<Column, 6> printed_coin_columns = {{{"DATE", 10, 10},
                                                         {"GRADE", 22, 22},
                                                         {"VARIETY", 32, 32},
                                                         {"QTY", 52, 52},
                                                         {"COST", 62, 0},
                                                         {"VALUE", 72, 0}}};
// The headings of the value report on the screen and on paper; its lines are drawn where
// they are made.
constexpr std::array<Column, 4> value_screen_columns = {
    {{"DENONINATION", 5, 5}, {"SERIES", 25, 25}, {"COST", 59, 59}, {"VALUE", 69, 69}}};
// Paper places the columns differently from the screen, so value lines must be laid out separately
// for each.
constexpr std::array<Column, 4> value_printer_columns = {
    {{"DENOMINATION", 5, 5}, {"SERIES", 35, 35}, {"COST", 65, 65}, {"VALUE", 74, 74}}};

}  // namespace

void coin_column_headings(Session& s) {
    prompt_colour(s);
    column_headings(s.con, screen_coin_columns);
    standard_colour(s);
}

void screen_record_line(Session& s, const data::CoinRecord& r) {
    auto& c = s.con;
    // The order must match screen_coin_columns, since value and column are paired by index; a
    // value left out would compile and print as an empty string. At width 8 the cost fills columns
    // 58 to 65 and the value 69 to 76, so both end flush with their headings.
    const std::array<std::string, screen_coin_columns.size()> values = {
        r.date.str(),          r.variety.str(),   r.grade.str(),
        list_form(r.quantity), fixed2(r.cost, 8), fixed2(r.value, 8)};
    for (std::size_t i = 0; i < values.size(); ++i) {
        c.tab(screen_coin_columns[i].value_col);
        c.print(values[i]);
    }
    c.newline();
}

void printer_record_line(Session& s, const data::CoinRecord& r, const MoneyColumns& money) {
    auto& p = s.printer;
    // Grade comes before variety here, the reverse of the screen. This list and the column list
    // below must keep the same order.
    const std::array<std::string, printed_coin_columns.size()> values = {
        r.date.str(),
        r.grade.str(),
        r.variety.str(),
        list_form(r.quantity),
        fixed2(r.cost, money.width),
        fixed2(r.value, money.width)};
    // The last two positions come from the caller, because the table holds only 0 for them.
    const std::array<int, printed_coin_columns.size()> at = {printed_coin_columns[0].value_col,
                                                             printed_coin_columns[1].value_col,
                                                             printed_coin_columns[2].value_col,
                                                             printed_coin_columns[3].value_col,
                                                             money.cost,
                                                             money.value};
    for (std::size_t i = 0; i < values.size(); ++i) {
        p.tab(at[i]);
        p.print(values[i]);
    }
    p.newline();
}

// Column 10 lines the title up with the DATE heading below it. The printer needs no colour calls.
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
    column_headings(p, printed_coin_columns);
}

// The prompt colour covers only the heading; the screen is cleared, and the caller resumes, in the
// standard colour. The cursor must be put at column 1 because master_listing::heading does not tab
// to its first column.
void master_listing_screen_heading(Session& s) {
    auto& c = s.con;
    standard_colour(s);
    c.clear();
    prompt_colour(s);
    c.locate(1, 1);
    master_listing::heading(c);
    standard_colour(s);
}

// Prints from where the printer's line stands, so the caller must be at the start of a line for
// RECS to fall in column 1.
void master_listing_printer_heading(Session& s) {
    master_listing::heading(s.printer);
}

void archive_listing_heading(Session& s) {
    auto& c = s.con;
    standard_colour(s);
    c.clear();
    c.fg(Colour::light_cyan);
    c.locate(1, 6);
    column_headings(c, archive_columns);
    standard_colour(s);
}

// Neither clears the screen nor moves the cursor first: the caller chooses the row.
void value_screen_heading(Session& s) {
    s.con.fg(Colour::yellow);
    column_headings(s.con, value_screen_columns);
    standard_colour(s);
}

void value_printer_heading(Session& s) {
    column_headings(s.printer, value_printer_columns);
    s.printer.newline();
}

void printer_rule_line(Session& s) {
    s.printer.tab(5);
    // From column 5, 74 characters reach column 78, where the VALUE heading of the value report
    // ends.
    s.printer.print(std::string(74, '_'));
    s.printer.newline();
}

// The entry colour is still in force on return, so a caller that prints next must set its own.
std::string read_entry(Session& s) {
    entry_colour(s);
    return s.con.read_line();
}

// The prompt is printed before read_entry changes the colour, which is what lets it keep the
// caller's.
std::string ask(Session& s, int row, int col, std::string_view prompt) {
    s.con.print_at(row, col, prompt);
    return read_entry(s);
}

// Suits questions asked in a row, since each answer leaves the entry colour behind.
std::string ask_prompted(Session& s, int row, int col, std::string_view prompt) {
    prompt_colour(s);
    return ask(s, row, col, prompt);
}

std::string upper(std::string_view text) {
    std::string u(text);
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 may have.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

void message_box(Session& s, std::string_view message) {
    // Keeps the text in the session as well as on the screen. The button pressed is ignored, as OK
    // is the only one.
    s.last_message = std::string(message);
    s.con.beep();
    s.con.choice_box(message, {18, 20, 22, 60}, "OK", "", "");
    box_colour(s);
}

// Whichever button is pressed, the pointer is hidden again and the box colour is left in force, so
// callers must set a colour before they print.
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
    // With two buttons the second is CANCEL, while with three it is PRINTER, so the two cases
    // cannot share one mapping.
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
        // Any result other than the first two buttons counts as a cancel, so nothing is listed by
        // accident.
        default:
            return Destination::cancel;
    }
}

}  // namespace quarvel::shell
