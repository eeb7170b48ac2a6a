// Create new file: the copy questions, the four description fields, the name by the
// file-name rule, the confirmation, and the FileDescription appended before the file is made.
#include "maintenance/create_new_file.h"

#include <string>

#include "collection/copy_records.h"
#include "collection/new_files.h"
#include "data/failure.h"
#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
#include "shell/texts.h"

namespace quarvel::maintenance {
namespace {

using namespace shell;

constexpr std::string_view function_title = "       CREATE NEW FILE        ";
constexpr std::string_view reminder = "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES ";
constexpr std::string_view invalid_entry = "INVALID ENTRY";
const std::string blanks_65(65, ' ');

// The description's columns: headings on one row, the values under them on the next.
constexpr int headings_row = 3, description_row = 4;
constexpr int denomination_col = 2, variety_col = 22, face_value_col = 54, year_col = 64;
// A field is asked under the description: what to enter, a sample, then the entry.
constexpr int instruction_row = 15, label_row = 17, field_row = 19, field_col = 15;

struct Plan {
    bool copy = false;
    bool holdings = false;
    data::FixedText<8> source_name;
    std::int16_t count = 1;
    std::int16_t first = 1;
    std::int16_t last = 1;
    std::string denomination, variety, face_text, first_year;
    float face_value = 0.0f;
};

void title_screen(Session& s) {
    s.con.clear();
    show_title(s, function_title);
}

void description_headings(Session& s) {
    auto& c = s.con;
    c.print_at(headings_row, denomination_col, "DENOMINATION");
    c.print_at(headings_row, variety_col, "VARIETY");
    c.print_at(headings_row, face_value_col, "VALUE");
    c.print_at(headings_row, year_col, "YEAR");
}

// A Y/N answer upper-cased; an empty one or "?" leaves for the menu.
std::string yes_no(Session& s, int row, int col, std::string_view prompt) {
    const std::string answer = ask_prompted(s, row, col, prompt);
    if (wants_menu(answer)) throw BackToMenu{};
    return upper(answer);
}

// The first question; true when records are to be copied from another file.
bool ask_copy(Session& s) {
    for (;;) {
        standard_colour(s);
        title_screen(s);
        standard_colour(s);
        prompt_colour(s);
        s.con.print_at(22, 15, reminder);
        const std::string answer = yes_no(s, 12, 20, "COPY RECORDS FROM ANOTHER FILE (Y/N) ");
        if (answer == "N") return false;
        if (answer == "Y") return true;
        message_box(s, text::must_be_y_or_n);
    }
}

// A record number of the source: 1 to its record count, and not below `lowest`.
std::int16_t ask_record(Session& s, int row, std::string_view prompt, int lowest, int highest) {
    for (;;) {
        prompt_colour(s);
        s.con.print_at(row, 10, blanks_65);
        std::string entry = ask_prompted(s, row, 10, prompt);
        if (wants_menu(entry)) throw BackToMenu{};
        if (!numeric_entry_check(entry)) {
            message_box(s, text::non_numeric);
            continue;
        }
        const std::int16_t n = to_int16(read_number(entry));
        // A last record below the first would copy nothing under a count of 0 or less.
        if (n < 1 || n > highest || n < lowest) {
            message_box(s, invalid_entry);
            continue;
        }
        return n;
    }
}

// The source's description under the headings, as the range questions are asked below it.
void show_source(Session& s, const data::FileDescription& source) {
    auto& c = s.con;
    title_screen(s);
    standard_colour(s);
    description_headings(s);
    prompt_colour(s);
    c.print_at(description_row, denomination_col, source.denomination.view());
    c.print_at(description_row, variety_col, source.variety.view());
    c.print_at(description_row, face_value_col, list_form(source.face_value));
    c.print_at(description_row, year_col, source.first_year.view());
}

// The whole source, or the first and last record to copy from it.
void ask_range(Session& s, Plan& plan, const data::FileDescription& source) {
    auto& c = s.con;
    for (;;) {
        prompt_colour(s);
        c.print_at(10, 10, blanks_65);
        const std::string answer = yes_no(s, 10, 10, "COPY ENTIRE FILE (Y/N) ");
        if (answer == "Y") {
            plan.first = 1;
            plan.last = plan.count;
            return;
        }
        if (answer == "N") {
            prompt_colour(s);
            c.print_at(11, 10, "THE OLD FILE CONTAINS");
            entry_colour(s);
            c.print(list_form(source.record_count));
            prompt_colour(s);
            c.print("RECORDS.");
            plan.first = ask_record(s, 14, "ENTER FIRST RECORD TO COPY ", 1, source.record_count);
            plan.last =
                ask_record(s, 15, "ENTER LAST RECORD TO COPY ", plan.first, source.record_count);
            plan.count = static_cast<std::int16_t>(plan.last - plan.first + 1);
            return;
        }
        message_box(s, text::must_be_y_or_n);
    }
}

// Whether the quantity, grade and value of the copied records come along.
bool ask_holdings(Session& s) {
    for (;;) {
        prompt_colour(s);
        s.con.print_at(16, 10, blanks_65);
        const std::string answer =
            yes_no(s, 16, 10, "COPY QUANTITY, GRADE & VALUE DATA TO NEW FILE (Y/N) ");
        if (answer == "Y" || answer == "N") return answer == "Y";
        message_box(s, text::must_be_y_or_n);
    }
}

// The source file, the range of its records, and whether their holdings come along.
void ask_source(Session& s, Plan& plan) {
    const std::optional<int> selected = select_coin_file(s, function_title);
    if (!selected) throw BackToMenu{};
    const data::FileDescription source = s.read_description(*selected);
    plan.source_name = source.file_name;
    // Found unusable only at the copy, the name would leave an appended description
    // counting records no file holds.
    data::require_plain_name(plan.source_name.trimmed());
    plan.count = source.record_count;
    if (plan.count < 0) {
        message_box(s, text::count_below_0_nothing_written);
        throw BackToMenu{};
    }
    show_source(s, source);
    ask_range(s, plan, source);
    plan.holdings = ask_holdings(s);
}

struct Field {
    std::string_view instruction;
    std::string_view label;
    std::string_view samples;
    std::size_t width;
    int column;  // where the description row shows the accepted value
    bool numeric;
    // A face value of 0 or below would drop the new file's description at the next master
    // file sort, leaving its coin file unnamed.
    bool above_0;
};

void blank_rows(Session& s, int from, int to) {
    for (int r = from; r <= to; ++r) s.con.print_at(r, 1, text::blank_line);
}

// One description field, asked until it passes its checks.
std::string ask_field(Session& s, const Field& f) {
    auto& c = s.con;
    for (;;) {
        prompt_colour(s);
        c.print_at(instruction_row, field_col, f.instruction);
        c.print_at(label_row, field_col, f.label);
        c.fg(Colour::light_cyan);
        c.print(f.samples);
        c.colour(Colour::bright_white, Colour::red);
        c.print_at(field_row, field_col, std::string(f.width, ' '));
        c.locate(field_row, field_col);
        std::string entry = c.read_line();
        if (wants_menu(entry)) throw BackToMenu{};
        std::string_view refusal;
        if (f.numeric && !numeric_entry_check(entry)) {
            refusal = text::non_numeric;
        } else if (entry.size() > f.width) {
            refusal = text::too_long;
        } else if (f.above_0 && !(to_single(read_number(entry)) > 0.0f)) {
            refusal = text::more_than_0;
        }
        if (refusal.empty()) {
            c.colour(Colour::bright_white, Colour::blue);
            c.print_at(description_row, f.column, entry);
            standard_colour(s);
            blank_rows(s, instruction_row, 20);
            return entry;
        }
        message_box(s, refusal);
        standard_colour(s);
        blank_rows(s, field_row, field_row);
    }
}

// The four fields of the new description.
void ask_description(Session& s, Plan& plan) {
    title_screen(s);
    standard_colour(s);
    description_headings(s);
    prompt_colour(s);
    s.con.print_at(21, 15, reminder);
    plan.denomination =
        ask_field(s, {"ENTER DENOMINATION FOR NEW FILE", "SAMPLE ENTRY - ",
                      "SMALL CENT, QUARTER DOLLAR, DOLLAR ", 20, denomination_col, false, false});
    plan.variety = ask_field(s, {"ENTER VARIETY FOR NEW FILE", "SAMPLE ENTRIES - ",
                                 "INDIAN HEAD, WALKING LIBERTY ", 30, variety_col, false, false});
    plan.face_text =
        ask_field(s, {"ENTER FACE VALUE FOR NEW FILE", "SAMPLE ENTRIES - ",
                      ".5, 1, 2, 3, 5, 10, 25, 50, 100, ", 10, face_value_col, true, true});
    plan.face_value = to_single(read_number(plan.face_text));
    plan.first_year = ask_field(s, {"ENTER FIRST YEAR OF ISSUE FOR NEW FILE", "SAMPLE ENTRIES - ",
                                    "0697, 1492, 1909, 1964 ", 4, year_col, false, false});
    blank_rows(s, 11, 20);
}

void make_file(Session& s, const Plan& plan, const data::FixedText<8>& name) {
    const data::FileDescription fd = collection::describe_new_file(
        {plan.denomination, plan.variety, plan.face_value, plan.first_year}, name, plan.count);
    // A link of the new name, dangling or not, is never written through: refused before
    // the description is appended.
    data::require_no_link(s.fs, data::path_in("", name.str()));
    // The description goes first: a failure later leaves it pointing at a short file,
    // never a file no description knows.
    s.append_description(fd);
    auto& target = s.open_coin_file(shell::Slot::coin, fd.file_name);
    // The rule looks at the master file only; a file of that name left on the disk must not
    // lend its records to the new one.
    target.truncate_records(0);
    if (!plan.copy) {
        data::write_coin(target, 1, collection::first_record(plan.first_year));
        collection::make_durable(target, s.fs, s.master());
        s.close(shell::Slot::coin);
        return;
    }
    auto& source = s.open_coin_file(shell::Slot::source, plan.source_name);
    collection::copy_range(source, plan.first, plan.last, target, plan.holdings,
                           [&](const data::CoinRecord& r) { screen_record_line(s, r); });
    collection::make_durable(target, s.fs, s.master());
    s.close(shell::Slot::coin);
    s.close(shell::Slot::source);
}

}  // namespace

void create_new_file(shell::Session& s) {
    auto& c = s.con;
    Plan plan;
    plan.copy = ask_copy(s);
    if (plan.copy) ask_source(s, plan);
    ask_description(s, plan);

    // A name made from a hand-typed one need not be usable: refused before the append.
    const std::optional<data::FixedText<8>> name = collection::choose_file_name(
        s.fs, s.master(), s.master_count, plan.face_value, plan.face_text);
    if (!name) {
        message_box(s, text::too_many_files);
        return;
    }

    prompt_colour(s);
    c.print_at(15, 20, "NEW FILENAME - ");
    c.fg(Colour::light_cyan);
    c.print(name->view());
    prompt_colour(s);
    if (ask(s, 16, 20, "CREATE THIS FILE (Y/N) ") != "Y") return;
    make_file(s, plan, *name);
}

}  // namespace quarvel::maintenance
