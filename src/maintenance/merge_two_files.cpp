// Merge Two Files: two selections, the confirmation, the new name by the file-name rule,
// the description appended, then the records of the first file and of the second copied.
#include "maintenance/merge_two_files.h"

#include <string>

#include "collection/copy_records.h"
#include "collection/new_files.h"
#include "data/failure.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
#include "shell/texts.h"

namespace quarvel::maintenance {
namespace {

using shell::Colour;
using shell::Session;

constexpr std::string_view first_title = "SELECT FIRST FILE TO BE MERGED";
constexpr std::string_view second_title = "SELECT SECOND FILE TO BE MERGED";
constexpr std::string_view too_many_records = "MERGED FILE WOULD EXCEED 1000 RECORDS";

void show_file_line(Session& s, int row, std::string_view label, const data::FileDescription& d) {
    shell::entry_colour(s);
    s.con.print_at(row, 1, label);
    shell::prompt_colour(s);
    s.con.print(d.denomination.view());
    s.con.print(d.variety.view());
    s.con.print(d.file_name.view());
}

// Asks for the two files until the user agrees to merge them; false when the user left.
bool choose_files(Session& s, data::FileDescription& first, data::FileDescription& second) {
    auto& c = s.con;
    for (;;) {
        const std::optional<int> first_selected = shell::select_coin_file(s, first_title);
        if (!first_selected) return false;
        first = s.read_description(*first_selected);
        const std::optional<int> second_selected = shell::select_coin_file(s, second_title);
        if (!second_selected) return false;
        second = s.read_description(*second_selected);

        c.clear();
        c.fg(Colour::light_cyan);
        c.print_at(9, 11, "DENOMINATION");
        c.tab(31);
        c.print("VARIETY");
        c.tab(61);
        c.print("FILENAME");
        show_file_line(s, 10, "FILE #1 = ", first);
        show_file_line(s, 11, "FILE #2 = ", second);
        if (shell::upper(shell::ask_prompted(
                s, 13, 1, "DO YOU WISH TO MERGE THESE TWO FILES (Y/N) ")) == "Y") {
            return true;
        }
    }
}

// The face value as the selection would show it; the rule needs it only for a face value
// that no FileDescription has, which cannot happen here for a real number.
std::string face_value_text(float face_value) {
    const std::string t = shell::number_text(face_value);
    const std::size_t start = t.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : t.substr(start);
}

// Copies records 1 to the source's count into file #2 after `offset` records, byte for byte.
void copy_records(Session& s, const data::FileDescription& source, int offset) {
    collection::copy_block(s.open_coin_file(shell::Slot::source, source.file_name),
                           source.record_count, s.file(shell::Slot::coin), offset);
    s.close(shell::Slot::source);
}

void summary_row(Session& s, int row, std::string_view label, std::string_view value) {
    s.con.fg(Colour::light_cyan);
    s.con.print_at(row, 10, label);
    shell::prompt_colour(s);
    s.con.print_at(row, 40, value);
}

// Whether the two files can be merged; says why not when they cannot.
bool can_merge(Session& s, const data::FileDescription& first,
               const data::FileDescription& second) {
    switch (collection::merge_refusal(first, second)) {
        case collection::MergeRefusal::count_below_0:
            shell::message_box(s, shell::text::count_below_0_nothing_written);
            return false;
        case collection::MergeRefusal::too_many_records:
            shell::message_box(s, too_many_records);
            return false;
        case collection::MergeRefusal::none:
            break;
    }
    return true;
}

// The new file's name by the file-name rule; nullopt, said, when none is left. Every name
// used on disk must be plain; checked before the description is appended.
std::optional<data::FixedText<8>> merged_name(Session& s, const data::FileDescription& first,
                                              const data::FileDescription& second) {
    const std::optional<data::FixedText<8>> name = collection::choose_file_name(
        s.fs, s.master(), s.master_count, first.face_value, face_value_text(first.face_value));
    if (!name) {
        shell::message_box(s, shell::text::too_many_files);
        return std::nullopt;
    }
    data::require_plain_name(first.file_name.trimmed());
    data::require_plain_name(second.file_name.trimmed());
    return name;
}

// The new name shown and confirmed, then its variety asked; nullopt when the user declined.
std::optional<std::string> confirm_new_file(Session& s, const data::FixedText<8>& new_name) {
    auto& c = s.con;
    c.fg(Colour::light_cyan);
    c.print_at(4, 10, "NEW FILENAME = ");
    shell::entry_colour(s);
    c.print(new_name.view());
    if (shell::upper(shell::ask_prompted(s, 6, 10, "CREATE THIS FILE (Y/N) ")) != "Y")
        return std::nullopt;
    return shell::ask_prompted(s, 7, 10, "ENTER NEW VARIETY FOR THIS NEW FILE ");
}

// The description first, then the records: the order the error trap's report rests on.
void write_merged(Session& s, const data::FileDescription& merged,
                  const data::FileDescription& first, const data::FileDescription& second) {
    data::require_no_link(s.fs, data::path_in("", merged.file_name.trimmed()));
    s.append_description(merged);
    s.open_coin_file(shell::Slot::coin, merged.file_name);
    copy_records(s, first, 0);
    copy_records(s, second, first.record_count);
    collection::make_durable(s.file(shell::Slot::coin), s.fs, s.master());
    s.close(shell::Slot::coin);
}

// The variety as typed, which the description may have cut.
void show_summary(Session& s, const data::FileDescription& merged, int total,
                  const std::string& variety) {
    auto& c = s.con;
    c.clear();
    c.print_at(8, 10, "A NEW FILE HAS BEEN CREATED WITH THE FOLLOWING DATA");
    summary_row(s, 9, "NUMBER OF RECORDS", shell::list_form(total));
    summary_row(s, 10, "DENOMINATION", merged.denomination.view());
    summary_row(s, 11, "VARIETY", variety);
    summary_row(s, 12, "VALUE", shell::list_form(merged.face_value));
    summary_row(s, 13, "FIRST YEAR", merged.first_year.view());
    summary_row(s, 14, "FILE NAME", merged.file_name.view());
    c.fg(Colour::yellow);
    shell::ask(s, 16, 10, "PRESS ENTER TO RETURN TO THE MENU ");
}

}  // namespace

void merge_two_files(Session& s) {
    data::FileDescription first, second;
    if (!choose_files(s, first, second)) return;
    if (!can_merge(s, first, second)) return;
    const std::optional<data::FixedText<8>> name = merged_name(s, first, second);
    if (!name) return;
    const std::optional<std::string> variety = confirm_new_file(s, *name);
    if (!variety) return;
    const int total = first.record_count + second.record_count;
    const data::FileDescription merged = collection::describe_new_file(
        {first.denomination.view(), *variety, first.face_value, first.first_year.view()}, *name,
        shell::to_int16(total));
    write_merged(s, merged, first, second);
    show_summary(s, merged, total, *variety);
}

}  // namespace quarvel::maintenance
