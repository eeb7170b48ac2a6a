// Archive/Recall File: the task and drive boxes, archiving one coin file to the diskette and
// recalling one from its index, each ending with the master file sort.
#include "archive/archive_recall.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/replace_file.h"
#include "maintenance/sort_master_file.h"
#include "rules/file_name_rule.h"
#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"
#include "shell/texts.h"

namespace quarvel::archive {
namespace {

using shell::Session;

constexpr std::string_view title = "     ARCHIVE/RECALL FILE      ";

constexpr std::string_view insert_diskette = "INSERT YOUR ARCHIVE DISKETTE IN DRIVE ";
constexpr int page_size = 20;

struct Drive {
    std::string prefix;  // "A:" or "B:", as the screens name it
    std::string folder;  // where it lives
    std::string path(std::string_view name) const { return data::path_in(folder, name); }
};

// A name from the master file or the index becomes a file name only when it is plain, and
// never the master file's own: a coin file of that name would be the master file itself,
// and its archived copy would be the index.
std::string usable_name(const data::FixedText<8>& field) {
    std::string name = field.trimmed();
    data::require_plain_name(name);
    return name;
}

std::string copy_name(const std::string& name) {
    return name + std::string(data::copy_extension);
}

// A missing drive folder is a drive that is not ready; one that cannot be written is a
// write-protected diskette; a default one that is a link is refused, as backup refuses it.
// All are refused before anything is opened on it.
void require_ready(Session& s, const Drive& drive) {
    data::require_usable_drive_folder(data::find_drive_folder(s.fs, "", drive.folder));
    switch (s.fs.folder_state(drive.folder)) {
        case data::FolderState::missing:
            throw data::Error{data::error::disk_not_ready, 0, drive.folder};
        case data::FolderState::read_only:
            throw data::Error{data::error::permission_denied, 0, drive.folder};
        case data::FolderState::writable:
            break;
    }
}

int whole_records(data::RecordFile& file) {
    return static_cast<int>(file.length() / file.record_length());
}

// Records 1 to count, byte for byte.
void copy_records(data::RecordFile& from, data::RecordFile& to, int count) {
    std::vector<std::uint8_t> buffer(from.record_length());
    for (int i = 1; i <= count; ++i) {
        from.read(i, buffer);
        to.write(i, buffer);
    }
}

// A name can come back for another series once its file is archived; CONTINUE would then
// replace that series' copy, so the box says what is on the diskette.
std::string already_archived_message(const data::FileDescription& working,
                                     const std::optional<data::FileDescription>& archived) {
    std::string message = "FILE ALREADY ARCHIVED;|";
    if (!archived ||
        (archived->denomination == working.denomination && archived->variety == working.variety)) {
        return message;
    }
    constexpr std::size_t box_width = 59;
    std::string line =
        "ON DISKETTE: " + archived->denomination.trimmed() + " " + archived->variety.trimmed();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    for (char& c : line) {
        if (c == '|') c = ' ';  // would end the box's line
    }
    return message + line.substr(0, box_width);
}

// Where a name's entry goes in the index: the entry of this name, rewritten even when its
// copy is empty (an archive cut short at its first record) so one name never has two
// entries, or else a new one after the last.
struct IndexEntry {
    int place = 0;
    std::optional<data::FileDescription> archived;  // what the entry of this name holds
};

IndexEntry find_entry(data::RecordFile& index, const std::string& name) {
    const int entries = whole_records(index);
    for (int i = 1; i <= entries; ++i) {
        data::FileDescription entry = data::read_description(index, i);
        if (entry.file_name.trimmed() == name) return {i, entry};
    }
    return {entries + 1, std::nullopt};
}

void diskette_prompt(Session& s, const Drive& drive, std::string_view ready) {
    auto& c = s.con;
    shell::prompt_colour(s);
    c.print_at(12, 10, insert_diskette);
    c.print(drive.prefix);
    c.print(ready);
    c.read_line();  // only a pause; "?" goes on like Enter
    c.print_at(12, 10, std::string(69, ' '));
}

// An index rewrite that was cut short leaves the scratch index holding every entry, the
// recalled one's place already taken by the last; finishing it before an archive or a
// recall looks at the index keeps an entry from being added to the partial index (and
// dropped when it is finished) and a later rewrite from replacing the scratch index.
void finish_index_rewrite(Session& s, const Drive& drive) {
    const std::string scratch_path = drive.path(data::index_scratch_name);
    if (!s.fs.exists(scratch_path)) return;
    auto& index =
        s.open_file(shell::Slot::source, drive.path(data::index_file_name), data::description_size);
    auto& scratch = s.open_file(shell::Slot::transfer, scratch_path, data::description_size);
    index.truncate_records(0);
    copy_records(scratch, index, whole_records(scratch) - 1);
    index.flush();
    s.close(shell::Slot::transfer);
    s.fs.remove(scratch_path);
    s.close(shell::Slot::source);
}

void archive(Session& s, const Drive& drive) {
    const std::optional<int> selected = shell::select_coin_file(s, title);
    if (!selected) return;
    s.con.clear();
    diskette_prompt(s, drive, " -  PRESS ENTER WHEN READY");

    const data::FileDescription first_look = s.read_description(*selected);
    const data::FixedText<8> field = first_look.file_name;
    const std::string name = usable_name(field);
    if (first_look.record_count < 0) {
        shell::message_box(s, shell::text::count_below_0_nothing_written);
        return;
    }
    require_ready(s, drive);
    finish_index_rewrite(s, drive);

    s.open_coin_file(shell::Slot::coin, field);
    auto& index =
        s.open_file(shell::Slot::source, drive.path(data::index_file_name), data::description_size);
    auto& copy =
        s.open_file(shell::Slot::transfer, drive.path(copy_name(name)), data::coin_record_size);
    // The copy's name is on the diskette before the index entry that names it.
    s.fs.flush_folder(drive.folder);

    const data::FileDescription fd = s.read_description(*selected);
    const IndexEntry entry = find_entry(index, name);
    if (copy.length() > 0 &&
        shell::choice_12_17(s, already_archived_message(fd, entry.archived), "CONTINUE", "CANCEL",
                            "") == shell::Button::second) {
        for (shell::Slot slot : {shell::Slot::coin, shell::Slot::source, shell::Slot::transfer})
            s.close(slot);
        return;
    }
    data::write_description(index, entry.place, fd);

    const int count = fd.record_count;
    copy_records(s.file(shell::Slot::coin), copy, count);
    // A copy replaced by a shorter file keeps no records of the old one: the recall copies
    // by length and would bring them back behind the record count.
    if (copy.length() > static_cast<std::uint64_t>(std::max(count, 0)) * copy.record_length()) {
        copy.truncate_records(count);
    }
    // The diskette holds the file for good before the working disk lets go of it.
    copy.flush();
    index.flush();
    s.fs.flush_folder(drive.folder);  // the copy's name, on a stick, before the original goes

    s.remove_description(*selected);
    s.close(shell::Slot::coin);
    // A description left twice by a crash must not lose the file the other one still names.
    if (!s.is_named(name)) data::remove_durably(s.fs, data::path_in("", name));
    s.close(shell::Slot::source);
    s.close(shell::Slot::transfer);
    maintenance::sort_master_file(s);
}

void entry_line(Session& s, int number, const data::FileDescription& fd) {
    auto& c = s.con;
    shell::entry_colour(s);
    c.print(shell::list_form(number));
    shell::prompt_colour(s);
    c.tab(shell::archive_columns[0].value_col);
    c.print(fd.denomination.view());
    c.print(" ");
    c.print(fd.variety.view());
    c.print(" ");
    c.print(shell::list_form(fd.face_value));
    c.tab(shell::archive_columns[3].value_col);
    c.print(fd.first_year.view());
    c.print(" ");
    c.print(fd.file_name.view());
    c.newline();
}

// The coin file's name on the working disk: the archived name or its first successor that
// neither a FileDescription of the master file nor a non-empty file on the disk holds.
// Leaves it open as file #2 and in `fd`; false for "TOO MANY FILES".
bool take_free_name(Session& s, data::FileDescription& fd) {
    data::FixedText<8> candidate = fd.file_name;
    for (;;) {
        // An empty master file (everything archived) would pass for a free coin file.
        bool taken = candidate.trimmed() == data::master_file_name;
        for (int i = 1; i <= s.master_count && !taken; ++i) {
            taken = s.read_description(i).file_name.trimmed() == candidate.trimmed();
        }
        if (!taken) {
            taken = s.open_coin_file(shell::Slot::coin, candidate).length() > 0;
            if (!taken) return true;
            s.close(shell::Slot::coin);
        }
        std::optional<std::string> next = rules::successor_name(candidate.view());
        if (!next) return false;
        candidate.assign(*next);
        fd.file_name = candidate;
    }
}

enum class RecallEnd { done, start_again };

// The index in pages of 20 with the page question after each full page. The number chosen
// on a page, 0 when every page went by, or nullopt for "?".
std::optional<double> list_index(Session& s, data::RecordFile& index, int entries) {
    auto& c = s.con;
    constexpr std::string_view page_question =
        "SELECT FILE NUMBER FOR RECALL OR PRESS ENTER TO DISPLAY MORE";
    int lines = 0;
    double chosen = 0;
    for (int i = 1; i <= entries; ++i) {
        if (lines == 0) shell::archive_listing_heading(s);
        ++lines;
        entry_line(s, i, data::read_description(index, i));
        if (lines != page_size) continue;
        for (;;) {
            // Asked again, the question must not show the refused entry behind it.
            c.print_at(22, 10 + static_cast<int>(page_question.size()),
                       std::string(71 - page_question.size(), ' '));
            std::string answer = shell::ask_prompted(s, 22, 10, page_question);
            if (answer == "?") return std::nullopt;
            if (answer.empty()) {
                lines = 0;
                chosen = 0;
                c.clear();
                break;
            }
            if (!shell::numeric_entry_check(answer)) {
                shell::message_box(s, shell::text::non_numeric);
                continue;
            }
            const double typed = shell::read_number(answer);
            if (typed > i || typed < i - (page_size - 1)) {
                shell::message_box(s, "ENTRY MUST BE >" + shell::number_text(i - (page_size - 1)) +
                                          "AND <" + shell::number_text(i));
                continue;
            }
            chosen = typed;
            break;
        }
    }
    return chosen;
}

// The question after the last page: the entry's number, or nullopt with `end` saying where
// to go.
std::optional<int> ask_last_page(Session& s, int entries, RecallEnd& end) {
    std::string answer =
        shell::ask_prompted(s, 22, 10, "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL ");
    end = RecallEnd::start_again;
    if (shell::wants_menu(answer)) {
        end = RecallEnd::done;
        return std::nullopt;
    }
    if (!shell::numeric_entry_check(answer)) {
        shell::message_box(s, shell::text::non_numeric);
        return std::nullopt;
    }
    // A number that rounds to no entry (0, or one past the last) is out of range too.
    const double rounded = shell::round_half_even(shell::read_number(answer));
    if (rounded < 1 || rounded > entries) {
        shell::message_box(s, "ENTRY MUST BE LESS THAN" + shell::number_text(entries + 1));
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

// Copies the archived file back under a free name and adds its description; false for
// "TOO MANY FILES". The working disk holds the file for good before the diskette lets go
// of it.
bool bring_back(Session& s, const Drive& drive, data::FileDescription fd) {
    const std::string old_name = usable_name(fd.file_name);
    if (!take_free_name(s, fd)) {
        shell::message_box(s, shell::text::too_many_files);
        return false;
    }
    const std::string copy_path = drive.path(copy_name(old_name));
    auto& copy = s.open_file(shell::Slot::transfer, copy_path, data::coin_record_size);
    const int records = whole_records(copy);
    s.append_description(fd);
    copy_records(copy, s.file(shell::Slot::coin), records);
    s.file(shell::Slot::coin).flush();
    s.fs.flush_folder("");
    s.master().flush();
    s.close(shell::Slot::coin);
    s.close(shell::Slot::transfer);
    data::remove_durably(s.fs, copy_path);
    return true;
}

// The last entry takes the recalled one's place, and the index is written again one entry
// shorter through the scratch index (which finish_index_rewrite completes after a cut).
void drop_from_index(Session& s, const Drive& drive, int number, int entries) {
    auto& index = s.file(shell::Slot::source);
    data::write_description(index, number, data::read_description(index, entries));
    index.flush();
    const std::string index_path = drive.path(data::index_file_name);
    s.close(shell::Slot::source);
    if (entries <= 1) {
        data::remove_durably(s.fs, index_path);
        return;
    }
    const std::string scratch_path = drive.path(data::index_scratch_name);
    s.fs.rename(index_path, scratch_path);
    auto& fresh = s.open_file(shell::Slot::source, index_path, data::description_size);
    auto& scratch = s.open_file(shell::Slot::transfer, scratch_path, data::description_size);
    copy_records(scratch, fresh, whole_records(scratch) - 1);
    fresh.flush();
    s.fs.flush_folder(drive.folder);
    s.close(shell::Slot::transfer);
    data::remove_durably(s.fs, scratch_path);
    s.close(shell::Slot::source);
}

RecallEnd recall(Session& s, const Drive& drive) {
    auto& c = s.con;
    diskette_prompt(s, drive, " - PRESS ENTER WHEN READY");
    require_ready(s, drive);
    finish_index_rewrite(s, drive);

    auto& index =
        s.open_file(shell::Slot::source, drive.path(data::index_file_name), data::description_size);
    const int entries = whole_records(index);
    if (entries == 0) {
        c.clear();
        shell::entry_colour(s);
        c.print_at(12, 10, "NO ARCHIVED FILES TO RECALL - PRESS ENTER");
        c.read_line();
        s.close(shell::Slot::source);
        return RecallEnd::done;
    }

    const std::optional<double> on_a_page = list_index(s, index, entries);
    if (!on_a_page) {
        s.close(shell::Slot::source);
        return RecallEnd::done;
    }
    int number = static_cast<int>(shell::round_half_even(*on_a_page));
    if (*on_a_page == 0) {
        RecallEnd end = RecallEnd::done;
        const std::optional<int> typed = ask_last_page(s, entries, end);
        if (!typed) {
            if (end == RecallEnd::done) s.close(shell::Slot::source);
            return end;
        }
        number = *typed;
    }

    const data::FileDescription fd = data::read_description(index, number);
    usable_name(fd.file_name);
    shell::archive_listing_heading(s);
    entry_line(s, number, fd);
    if (shell::upper(shell::ask_prompted(s, 15, 10, "RECALL THIS FILE (Y/N) ")) != "Y") {
        return RecallEnd::start_again;
    }
    // A missing copy would come back as an empty file under a description that counts its
    // records: refused before anything is written.
    data::require_regular_file(s.fs, drive.path(copy_name(usable_name(fd.file_name))));
    if (!bring_back(s, drive, fd)) {
        s.close(shell::Slot::coin);
        s.close(shell::Slot::source);
        return RecallEnd::done;
    }
    drop_from_index(s, drive, number, entries);
    maintenance::sort_master_file(s);
    return RecallEnd::done;
}

}  // namespace

void archive_recall(Session& s) {
    auto& c = s.con;
    for (;;) {  // starting again shows the title screen and the task box afresh
        for (shell::Slot slot : {shell::Slot::coin, shell::Slot::source, shell::Slot::transfer})
            s.close(slot);
        shell::standard_colour(s);
        c.clear();
        shell::show_title(s, title);

        using shell::Button;
        const Button task =
            shell::choice_12_17(s, "ARCHIVE/RECALL|", "ARCHIVE", "RECALL", "CANCEL");
        if (task != Button::first && task != Button::second) return;
        const Button which = shell::choice_12_17(s, "SELECT ARCHIVE DRIVE", "A", "B", "CANCEL");
        if (which != Button::first && which != Button::second) return;
        const Drive drive = which == Button::first ? Drive{"A:", s.settings.drive_a}
                                                   : Drive{"B:", s.settings.drive_b};

        if (task == Button::first) {
            archive(s, drive);
            return;
        }
        if (recall(s, drive) == RecallEnd::done) return;
    }
}

}  // namespace quarvel::archive
