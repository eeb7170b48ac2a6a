// Edit File Description: the warning gate, the six fields under the old description, the
// test that a new name is free, and the save with the rename of the coin file.
#include "maintenance/edit_file_description.h"

#include <functional>
#include <optional>
#include <string>

#include "data/failure.h"
#include "shell/control.h"
#include "shell/master_listing.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
#include "shell/texts.h"

namespace quarvel::maintenance {
namespace {

using shell::Session;
namespace text = shell::text;

constexpr std::string_view function_title = "     EDIT FILE DESCRIPTION     ";
constexpr int label_col = 12;
constexpr int kept_col = 35;
constexpr int new_row = 3;

struct Working {
    double count = 0;
    std::string denomination;
    std::string variety;
    float face_value = 0;
    std::string first_year;
    std::string file_name;
};

// Stores a typed entry and returns what row 3 shows for it; nullopt once the refusal has
// been shown.
using Accept = std::function<std::optional<std::string>(const std::string&)>;

// Asks one field until it is kept or accepted; false when the user asked for the menu.
bool ask_field(Session& s, int row, std::string_view label, int column, std::string_view kept,
               const Accept& accept) {
    for (;;) {
        const std::string entry = shell::ask_prompted(s, row, label_col, label);
        if (entry == "?") return false;
        if (entry.empty()) {
            s.con.print_at(new_row, column, kept);
            s.con.print_at(row, kept_col, kept);
            return true;
        }
        if (auto shown = accept(entry)) {
            shell::entry_colour(s);
            s.con.print_at(new_row, column, *shown);
            return true;
        }
        s.con.print_at(row, 1, text::blank_line);
    }
}

std::optional<std::string> refuse(Session& s, std::string_view message) {
    shell::message_box(s, message);
    return std::nullopt;
}

Accept text_field(Session& s, std::string& target, std::size_t width) {
    return [&s, &target, width](const std::string& entry) -> std::optional<std::string> {
        if (entry.size() > width) return refuse(s, text::too_long);
        target = entry;
        return entry;
    };
}

// Whether another FileDescription names `name`: two descriptions sharing one coin file would
// let a later delete or archive of one take the other's records. Reads past the current
// FileDescription.
bool held_by_another_description(Session& s, int selected, const std::string& name) {
    const data::FixedText<8> field(name);
    for (int i = 1; i <= s.master_count; ++i) {
        if (i != selected && s.read_description(i).file_name == field) {
            return true;
        }
    }
    return false;
}

// A typed name must be free: one another description holds, or an existing file that holds
// anything, leaves the function; an empty file is deleted so the coin file can take its name.
void require_free_name(Session& s, int selected, const std::string& name) {
    const std::string path = data::path_in("", name);
    bool taken = data::is_reserved_name(name) || held_by_another_description(s, selected, name);
    // Looked at without creating it: a file made here would outlast a power cut.
    if (!taken && s.fs.kind(path) == data::FileKind::regular) {
        taken =
            data::RecordFile(s.fs, path, data::description_size, data::Access::read_only).length() >
            0;
    }
    if (taken) {
        s.con.beep();
        shell::ask(s, 20, 10, "NEW FILENAME ALREADY EXISTS - PRESS ENTER");
        throw shell::BackToMenu{};
    }
    if (s.fs.kind(path) != data::FileKind::missing) s.fs.remove(path);
}

void show_current(Session& s, const data::FileDescription& fd) {
    auto& c = s.con;
    c.fg(shell::Colour::light_cyan);
    c.locate(2, 1);
    shell::master_listing::line(c, fd);
}

// The description as it stands under the warning; true when the user typed YES.
bool proceed_past_warning(Session& s, const data::FileDescription& fd) {
    auto& c = s.con;
    shell::standard_colour(s);
    c.clear();
    shell::master_listing_screen_heading(s);
    show_current(s, fd);

    shell::prompt_colour(s);
    c.print_at(8, 20, "CHANGES CAN CAUSE INCORRECT FILE DATA");
    c.print_at(9, 23, "BE SURE YOU UNDERSTAND THE MANUAL");
    if (shell::ask(s, 11, 30, "PROCEDE (YES/NO) ") != "YES") return false;
    for (int row = 8; row <= 12; ++row) c.print_at(row, 1, text::blank_line);
    shell::standard_colour(s);
    return true;
}

// The six fields under the old description; nullopt when the user asked for the menu.
std::optional<Working> ask_new_fields(Session& s, int selected, const data::FileDescription& old) {
    Working w{static_cast<double>(old.record_count),
              old.denomination.str(),
              old.variety.str(),
              old.face_value,
              old.first_year.str(),
              old.file_name.str()};

    const Accept count = [&](const std::string& entry) -> std::optional<std::string> {
        std::string checked = entry;
        if (!shell::numeric_entry_check(checked)) return refuse(s, text::non_numeric);
        // A coin file holds at most 1000 records; a larger count would send every other
        // function reading past what the file can hold.
        const double n = shell::round_half_even(shell::read_number(checked));
        if (n > data::max_coin_records) return refuse(s, text::too_high);
        w.count = n;
        return entry;
    };
    const Accept face_value = [&](const std::string& entry) -> std::optional<std::string> {
        std::string checked = entry;
        if (!shell::numeric_entry_check(checked)) return refuse(s, text::non_numeric);
        w.face_value = shell::to_single(shell::read_number(checked));
        // The master file sort drops a description whose face value is not above 0.
        if (!(w.face_value > 0.0f)) return refuse(s, text::more_than_0);
        return shell::list_form(w.face_value);
    };
    const Accept file_name = [&](const std::string& entry) -> std::optional<std::string> {
        if (entry.size() > data::FixedText<8>::size()) return refuse(s, text::too_long);
        const std::string name = data::FixedText<8>(entry).trimmed();
        // The master file's name (in any case, the only reserved name that fits the field)
        // has always been refused as an existing file.
        if (!data::is_reserved_name(name)) data::require_plain_name(name);
        require_free_name(s, selected, name);
        w.file_name = entry;
        return entry;
    };

    if (!ask_field(s, 8, "NUMBER OF RECORDS  ", 1, shell::list_form(old.record_count), count) ||
        !ask_field(s, 9, "DENOMINATION  ", 5, old.denomination.view(),
                   text_field(s, w.denomination, 20)) ||
        !ask_field(s, 10, "VARIETY  ", 25, old.variety.view(), text_field(s, w.variety, 30)) ||
        !ask_field(s, 11, "VALUE IN CENTS  ", 56, shell::list_form(old.face_value), face_value) ||
        !ask_field(s, 12, "FIRST YEAR  ", 66, old.first_year.view(),
                   text_field(s, w.first_year, 4)) ||
        !ask_field(s, 13, "FILENAME  ", 71, old.file_name.view(), file_name)) {
        return std::nullopt;
    }
    return w;
}

// Writes the new description, then renames the coin file when its name changed; a failed
// rename puts the old description back.
void save(Session& s, int selected, const data::FileDescription& old, const Working& w) {
    data::FileDescription fd = old;
    fd.record_count = shell::to_int16(shell::round_half_even(w.count));
    fd.denomination.assign(w.denomination);
    fd.variety.assign(w.variety);
    fd.face_value = w.face_value;
    fd.first_year.assign(w.first_year);
    fd.file_name.assign(w.file_name);
    const bool renamed = fd.file_name != old.file_name;
    // A name read from the master file is used on disk only when plain, checked before the
    // description is written so a refusal changes nothing.
    if (renamed) data::require_plain_name(old.file_name.trimmed());
    s.write_description(selected, fd);
    bool moved = false;
    try {
        s.master().flush();
        if (!renamed) return;
        s.fs.rename(data::path_in("", old.file_name.trimmed()),
                    data::path_in("", fd.file_name.trimmed()));
        moved = true;
        s.fs.flush_folder("");
    } catch (const data::Error&) {
        // The description must not name a file that never got its records: put the old
        // one back, then report the failure.
        if (renamed && !moved) {
            s.write_description(selected, old);
            s.master().flush();
        }
        throw;
    }
}

}  // namespace

void edit_file_description(Session& s) {
    const std::optional<int> selected = shell::select_coin_file(s, function_title);
    if (!selected) return;
    const data::FileDescription old = s.read_description(*selected);
    if (!proceed_past_warning(s, old)) return;
    const std::optional<Working> w = ask_new_fields(s, *selected, old);
    if (!w) return;
    if (shell::ask_prompted(s, 6, 20, "IS THIS NEW DATA CORRECT ") != "Y") return;
    save(s, *selected, old, *w);
}

}  // namespace quarvel::maintenance
