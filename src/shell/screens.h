// Shared screen pieces: the colour settings, the page headings and record lines, the
// questions, and the program's uses of the ChoiceBox.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/columns.h"
#include "shell/session.h"

namespace quarvel::shell {

using console::Colour;

void prompt_colour(Session& s);    // yellow on blue
void entry_colour(Session& s);     // bright white on blue
void standard_colour(Session& s);  // light cyan on blue, border magenta
// Light grey on blue, what every box leaves.
void box_colour(Session& s);

// The function title (centred by its blanks) at row 1, column 25 in black on light grey,
// then the standard colour.
void show_title(Session& s, std::string_view title);

struct OptionLine {
    int row;
    std::string_view text;  // a blank, then the option; its first letter is the key
};
// The option bars of a single-key menu: each text in black on cyan at (row, col), its key
// letter again in bright white on cyan at col + 1.
void option_lines(Session& s, int col, std::initializer_list<OptionLine> lines);

// What the heading of a coin file's listing shows: its FileDescription's denomination and
// variety, and the record count the listing works with.
struct Headings {
    data::FixedText<20> denomination;
    data::FixedText<30> variety;
    std::int16_t count = 0;
};
Headings headings_of(const data::FileDescription& d);

void coin_screen_heading(Session& s, const Headings& h);
void coin_column_headings(Session& s);
// One CoinRecord on the current line, in the current colour.
void screen_record_line(Session& s, const data::CoinRecord& r);
void coin_printer_heading(Session& s, const Headings& h);
// Where the money figures of a printed record line stand, and their width.
struct MoneyColumns {
    int cost, value, width;
};
// One CoinRecord on the printer, under the columns of coin_printer_heading.
void printer_record_line(Session& s, const data::CoinRecord& r, const MoneyColumns& money);
void master_listing_screen_heading(Session& s);
void master_listing_printer_heading(Session& s);
// The archive index's listing: the denomination, the variety and the face value run on
// from the first column; the year and the file name stand under their own.
inline constexpr std::array<Column, 5> archive_columns = {{{"DENOMINATION", 6, 6},
                                                           {"VARIETY", 27, 27},
                                                           {"VALUE", 59, 59},
                                                           {"YEAR", 66, 66},
                                                           {"FILENAME", 71, 71}}};
void archive_listing_heading(Session& s);
void value_screen_heading(Session& s);
void value_printer_heading(Session& s);
// From column 5, 74 underscores, on the printer.
void printer_rule_line(Session& s);

// Reads one whole line at the cursor, in the entry colour.
std::string read_entry(Session& s);
// Prints the prompt at (row, col) in the colour in force, then reads the answer in the
// entry colour.
std::string ask(Session& s, int row, int col, std::string_view prompt);
// As ask(), the prompt in the prompt colour.
std::string ask_prompted(Session& s, int row, int col, std::string_view prompt);
// An empty entry or "?": the way back to the main menu.
inline bool wants_menu(const std::string& entry) {
    return entry.empty() || entry == "?";
}
std::string upper(std::string_view text);

// Beeps and shows `message` with an OK button.
void message_box(Session& s, std::string_view message);

enum class Destination { screen, printer, cancel };
// Which buttons the destination box offers.
enum class Destinations { screen_or_printer, printer_only };
// "LIST TO;" with SCREEN, PRINTER and CANCEL, or PRINTER and CANCEL; Escape is CANCEL.
Destination destination_box(Session& s, Destinations offered);

using console::BoxPlace;
using console::Button;
// A box with buttons, the pointer shown while it is up.
Button button_box(Session& s, std::string_view box_message, const BoxPlace& at,
                  std::string_view caption1, std::string_view caption2, std::string_view caption3);
// A box of rows 12 to 17, columns 10 to 70: the archive's boxes and the destination box.
Button choice_12_17(Session& s, std::string_view box_message, std::string_view caption1,
                    std::string_view caption2, std::string_view caption3);

}  // namespace quarvel::shell
