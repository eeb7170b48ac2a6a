// The report-value menu and its three scopes: whole collection, single set and denomination,
// each on the screen or the printer.
#include "reports/report_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/value_report.h"
#include "console/keys.h"
#include "data/record_file.h"
#include "shell/coin_file.h"
#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
#include "shell/texts.h"

namespace quarvel::reports {
namespace {

using shell::Colour;
using shell::Session;

constexpr std::string_view value_title = "   REPORT COLLECTION VALUE    ";
constexpr std::string_view set_title = "   REPORT VALUE OF ONE SET    ";
constexpr std::string_view denomination_title = " REPORT VALUE OF ONE DENOMINATION ";
constexpr std::string_view must_be_wsd = "MUST BE W, S or D";
constexpr std::string_view denomination_prompt = "DENOMINATION FOR THIS REPORT ";
constexpr std::string_view redo = "Redo from start";

// Where a scope leaves to.
enum class Next { value_menu, main_menu };

using collection::ValueSums;
constexpr auto overflow = collection::Overflow::fail;

// Sums the first `count` records of an open coin file from one read.
ValueSums totals_of(data::RecordFile& file, int count) {
    if (count <= 0) return {};
    return collection::sum_record_bytes(file.read_block(1, count), overflow);
}

// Opens the coin file of `fd` as #2 and sums its records.
ValueSums file_totals(Session& s, const data::FileDescription& fd) {
    return totals_of(s.open_coin_file(shell::Slot::coin, fd.file_name), fd.record_count);
}

// The FileDescriptions the collection loops walk, 1 to the master count, in one read.
std::vector<data::FileDescription> all_descriptions(Session& s) {
    return data::read_descriptions(s.master(), s.master_count);
}

void add_to(ValueSums& grand, const ValueSums& file) {
    collection::add_file(grand, file, overflow);
}

// Where the four fields of a report line start, the width of its money figures, and what
// stands after the denomination and after the variety. Every line of the report, on the
// screen and on paper, is drawn from one of these.
struct ValueColumns {
    int denomination, variety, cost, value;
    int money_width;
    std::string_view separator;
};
constexpr ValueColumns collection_screen{5, 25, 55, 66, 9, ""};
constexpr ValueColumns denomination_screen{5, 25, 56, 66, 9, ""};
constexpr ValueColumns set_screen{5, 25, 56, 66, 7, ""};
constexpr ValueColumns on_paper{5, 28, 61, 70, 9, " : "};

template <typename Out>
void value_line(Out& out, const ValueColumns& at, const data::FileDescription& fd,
                const ValueSums& t) {
    out.tab(at.denomination);
    out.print(fd.denomination.view());
    out.print(at.separator);
    out.tab(at.variety);
    out.print(fd.variety.view());
    out.print(at.separator);
    out.tab(at.cost);
    out.print(shell::fixed2(t.cost, at.money_width));
    out.tab(at.value);
    out.print(shell::fixed2(t.value, at.money_width));
    out.newline();
}

// The "TOTAL COST" and "TOTAL VALUE" lines in one colour; the printed reports put the
// figure right after the dash, the whole collection's screen one place further.
template <typename Out>
void totals_lines(Out& out, int col, std::string_view dash, const ValueSums& grand) {
    out.tab(col);
    out.print("TOTAL COST  " + std::string(dash) + shell::fixed2(grand.cost, 9));
    out.newline();
    out.tab(col);
    out.print("TOTAL VALUE " + std::string(dash) + shell::fixed2(grand.value, 9));
    out.newline();
}

void printed_totals(Session& s, const ValueSums& grand) {
    totals_lines(s.printer, 30, "-", grand);
}

// The grand totals on the screen: labels in the prompt colour, figures in light cyan. The
// cursor stays behind the value figure.
void screen_totals(Session& s, const ValueSums& grand, int col) {
    auto& c = s.con;
    c.newline();
    shell::prompt_colour(s);
    c.tab(col);
    c.print("TOTAL COST  - ");
    c.fg(Colour::light_cyan);
    c.print(shell::fixed2(grand.cost, 9));
    c.newline();
    shell::prompt_colour(s);
    c.tab(col);
    c.print("TOTAL VALUE - ");
    c.fg(Colour::light_cyan);
    c.print(shell::fixed2(grand.value, 9));
}

// A pause line at row 22, column 30 in bright white; returns what was typed.
std::string more_on_file(Session& s) {
    s.con.fg(Colour::bright_white);
    s.con.print_at(22, 30, shell::text::more_on_file_dash);
    std::string answer = s.con.read_line();
    shell::standard_colour(s);
    return answer;
}

// Returns false when "?" at a pause asked for the main menu.
bool collection_on_screen(Session& s) {
    auto& c = s.con;
    c.clear();
    int lines = 0;
    ValueSums grand;
    shell::value_screen_heading(s);
    const std::vector<data::FileDescription> descriptions = all_descriptions(s);
    for (int n = 1; n <= s.master_count; ++n) {
        const data::FileDescription& fd = descriptions[static_cast<std::size_t>(n - 1)];
        ValueSums file;
        if (collection::counts_in_value_report(fd)) file = file_totals(s, fd);
        add_to(grand, file);
        if (collection::has_value_line(file)) {
            value_line(s.con, collection_screen, fd, file);
            ++lines;
        }
        if (lines == 19 && n < s.master_count) {
            lines = 0;
            if (more_on_file(s) == "?") {
                s.close(shell::Slot::coin);
                return false;
            }
            c.clear();
            shell::value_screen_heading(s);
        }
        s.close(shell::Slot::coin);
    }
    screen_totals(s, grand, 15);
    shell::entry_colour(s);
    c.tab(50);
    c.print(shell::text::press_enter);
    c.read_line();
    return true;
}

void collection_on_printer(Session& s) {
    auto& c = s.con;
    auto& p = s.printer;
    c.clear();
    int lines = 0;
    ValueSums grand;
    shell::value_printer_heading(s);
    shell::standard_colour(s);
    bool previous_listed = false;
    const std::vector<data::FileDescription> descriptions = all_descriptions(s);
    for (int n = 1; n <= s.master_count; ++n) {
        const data::FileDescription& fd = descriptions[static_cast<std::size_t>(n - 1)];
        // A page break has just ended the page the previous line was on.
        if (lines == 0 && previous_listed) shell::value_printer_heading(s);
        ValueSums file;
        if (collection::counts_in_value_report(fd)) file = file_totals(s, fd);
        add_to(grand, file);
        if (collection::has_value_line(file)) {
            value_line(s.con, collection_screen, fd, file);
            c.show_progress();
            value_line(s.printer, on_paper, fd, file);
            ++lines;
            if (lines == 50 && s.master_count > 55) {
                lines = 0;
                p.blank_lines(6);
            }
        }
        previous_listed = collection::has_value_line(file);
        s.close(shell::Slot::coin);
    }
    p.newline();
    p.tab(25);
    p.print("WHOLE COLLECTION");
    p.tab(45);
    p.print(s.today());
    p.newline();
    p.newline();
    printed_totals(s, grand);

    c.fg(Colour::green);
    c.newline();
    totals_lines(c, 25, "- ", grand);
    c.show_progress();

    // Fills the last page to 66 lines.
    for (int i = lines; i <= 58; ++i) p.newline();
}

Next whole_collection(Session& s) {
    shell::standard_colour(s);
    s.con.clear();
    const shell::Destination destination =
        shell::destination_box(s, shell::Destinations::screen_or_printer);
    if (destination == shell::Destination::cancel) return Next::value_menu;
    if (destination == shell::Destination::printer) {
        collection_on_printer(s);
    } else {
        collection_on_screen(s);
    }
    return Next::main_menu;
}

Next single_set(Session& s) {
    auto& c = s.con;
    const std::optional<int> selected = shell::select_coin_file(s, set_title);
    if (!selected) return Next::main_menu;
    const shell::Destination destination =
        shell::destination_box(s, shell::Destinations::screen_or_printer);
    if (destination == shell::Destination::cancel) return Next::value_menu;
    c.clear();
    shell::OpenCoinFile f(s, *selected);
    const ValueSums file = totals_of(f.file(), f.fd.record_count);
    shell::prompt_colour(s);
    if (destination == shell::Destination::printer) {
        // No heading and no date: successive single-set reports follow each other on the
        // paper, each underlined.
        value_line(s.printer, on_paper, f.fd, file);
        shell::printer_rule_line(s);
        // The job lasts until the user leaves this menu; the lines must not wait for that.
        s.printer.push();
        return Next::value_menu;
    }
    c.fg(Colour::yellow);
    c.print_at(1, 5, "DENONINATION");
    c.tab(25);
    c.print("SERIES");
    c.tab(56);
    c.print("COST");
    c.tab(66);
    c.print("VALUE");
    c.newline();
    c.fg(Colour::light_cyan);
    value_line(s.con, set_screen, f.fd, file);
    shell::entry_colour(s);
    c.newline();
    c.tab(30);
    c.print(shell::text::press_enter);
    c.read_line();
    return Next::value_menu;
}

bool is_blank(char c) {
    return c == ' ';
}

// The value of a line read by list-input rules, or nothing when more than blanks follow
// the value and the line must be typed again.
std::optional<std::string> list_input_value(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
    std::string value;
    std::size_t rest = line.size();
    if (i < line.size() && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) {
            value = std::string(line.substr(i + 1));
        } else {
            value = std::string(line.substr(i + 1, close - i - 1));
            rest = close + 1;
        }
    } else {
        std::size_t comma = line.find(',', i);
        std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        value = std::string(line.substr(i, end - i));
        while (!value.empty() && is_blank(value.back())) value.pop_back();
        rest = end;
    }
    for (std::size_t k = rest; k < line.size(); ++k) {
        if (!is_blank(line[k])) return std::nullopt;
    }
    return value;
}

std::string read_denomination(Session& s) {
    auto& c = s.con;
    shell::entry_colour(s);
    c.locate(10, 20);
    for (;;) {
        c.print(denomination_prompt);
        c.print("? ");
        std::optional<std::string> value = list_input_value(c.read_line());
        if (value) return *value;
        c.print(redo);
        c.newline();
    }
}

// A coin file of the face value typed: compared exactly, the entry's value in double
// precision against the single-precision face value.
bool matches(const data::FileDescription& fd, double face_value) {
    return face_value == static_cast<double>(fd.face_value) &&
           collection::counts_in_value_report(fd);
}

// The coin files of one face value, each opened, summed and closed in turn; `line` gets
// each one whose value is above 0. Returns the totals of them all.
template <typename Line>
ValueSums walk_denomination(Session& s, double face_value, Line line) {
    ValueSums grand;
    for (const data::FileDescription& fd : all_descriptions(s)) {
        if (!matches(fd, face_value)) continue;
        const ValueSums file = file_totals(s, fd);
        add_to(grand, file);
        if (collection::has_value_line(file)) line(fd, file);
        s.close(shell::Slot::coin);
    }
    return grand;
}

void denomination_on_screen(Session& s, double face_value) {
    auto& c = s.con;
    c.clear();
    shell::prompt_colour(s);
    shell::value_screen_heading(s);
    int lines = 0;
    const ValueSums grand =
        walk_denomination(s, face_value, [&](const data::FileDescription& fd, const ValueSums& t) {
            value_line(c, denomination_screen, fd, t);
            if (++lines < 15) return;
            lines = 0;
            more_on_file(s);  // "?" here only continues
            c.clear();
            shell::value_screen_heading(s);
        });
    screen_totals(s, grand, 25);
    c.fg(Colour::bright_white);
    c.newline();
    c.newline();
    c.tab(30);
    c.print(shell::text::press_enter);
    c.read_line();
}

void denomination_on_printer(Session& s, double face_value) {
    auto& p = s.printer;
    s.con.clear();
    shell::prompt_colour(s);
    shell::value_printer_heading(s);
    int lines = 0;
    const ValueSums grand =
        walk_denomination(s, face_value, [&](const data::FileDescription& fd, const ValueSums& t) {
            value_line(p, on_paper, fd, t);
            if (++lines == 50 && s.master_count > 60) {
                lines = 0;
                p.blank_lines(6);
            }
        });
    p.newline();
    printed_totals(s, grand);
    shell::printer_rule_line(s);
}

Next denomination(Session& s) {
    auto& c = s.con;
    std::string entry;
    for (;;) {  // a non-numeric entry draws the screen again
        shell::standard_colour(s);
        c.clear();
        c.colour(Colour::magenta, Colour::cyan);
        c.print_at(1, 25, denomination_title);
        shell::standard_colour(s);
        c.print_at(12, 20, shell::text::face_value_hint);
        entry = read_denomination(s);
        if (shell::wants_menu(entry)) return Next::main_menu;
        if (shell::numeric_entry_check(entry)) break;
        shell::message_box(s, shell::text::non_numeric);
    }
    const double face_value = shell::read_number(entry);
    const shell::Destination destination =
        shell::destination_box(s, shell::Destinations::screen_or_printer);
    if (destination == shell::Destination::cancel) return Next::value_menu;
    if (destination == shell::Destination::printer) {
        denomination_on_printer(s, face_value);
        return Next::main_menu;
    }
    denomination_on_screen(s, face_value);
    return Next::value_menu;
}

// The key typed takes the place of the prompt's last character.
constexpr int choice_row = 10, choice_col = 25;
constexpr std::string_view choice_prompt = "REPORT VALUE OF - _";

void draw_menu(Session& s) {
    auto& c = s.con;
    shell::standard_colour(s);
    c.clear();
    c.colour(Colour::black, Colour::bright_white);
    c.print_at(1, 25, value_title);
    shell::standard_colour(s);
    shell::prompt_colour(s);
    c.print_at(choice_row, choice_col, choice_prompt);
    shell::option_lines(
        s, 24,
        {{12, " Whole Collection "}, {14, " Single Set       "}, {16, " Denomination     "}});
    shell::entry_colour(s);
    c.print_at(22, 25, " press ENTER to return to menu ");
    shell::standard_colour(s);
}

}  // namespace

void report_value(Session& s) {
    for (;;) {
        draw_menu(s);
        std::string key = shell::upper(s.con.read_key());
        Next next = Next::value_menu;
        if (key == console::key::typed(console::key::enter) || key == "?") return;
        if (key == "W") {
            next = whole_collection(s);
        } else if (key == "S") {
            next = single_set(s);
        } else if (key == "D") {
            next = denomination(s);
        } else {
            s.con.print_at(choice_row, choice_col + static_cast<int>(choice_prompt.size()) - 1,
                           key);
            shell::message_box(s, must_be_wsd);
        }
        s.close(shell::Slot::coin);
        if (next == Next::main_menu) return;
    }
}

}  // namespace quarvel::reports
