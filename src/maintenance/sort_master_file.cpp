// The master file sort: packing, the Shell sort on file-name stem and first year, and the
// write beside the old file with the backup that lasts while the new one is written.
#include "maintenance/sort_master_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/failure.h"
#include "data/replace_file.h"
#include "maintenance/shell_sort.h"
#include "shell/numbers.h"
#include "shell/screens.h"

namespace quarvel::maintenance {
namespace {

constexpr int max_kept = 1000;
constexpr std::size_t file_name_offset = 60;
constexpr std::size_t first_year_offset = 56;

using Raw = std::array<std::uint8_t, data::description_size>;

std::string_view bytes_at(const Raw& r, std::size_t offset, std::size_t n) {
    return {reinterpret_cast<const char*>(r.data()) + offset, n};
}

// First six characters of the file name, then the first year, as text.
bool key_less(const Raw& a, const Raw& b) {
    int c = bytes_at(a, file_name_offset, 6).compare(bytes_at(b, file_name_offset, 6));
    if (c != 0) return c < 0;
    return bytes_at(a, first_year_offset, 4) < bytes_at(b, first_year_offset, 4);
}

float face_value(const Raw& r) {
    return data::FileDescription::decode(r).face_value;
}

void remove_if_present(shell::Session& s, const std::string& name) {
    if (s.fs.exists(name)) s.fs.remove(name);
}

// COINMSTR.BAK is the old master file under a second name: nothing is copied, and COINMSTR
// itself stays in place until the rename of the new one replaces it, so there is never a
// moment without a master file. Where the file system has no second names, the backup is
// a copy, made whole before it appears.
void keep_backup(shell::Session& s, const std::vector<std::uint8_t>& old_bytes) {
    try {
        s.fs.link(std::string(data::master_file_name), data::master_backup_name);
    } catch (const data::Error& f) {
        if (!data::no_second_names(f)) throw;
        data::replace_file(s.fs, data::master_backup_name, data::master_scratch_name, old_bytes);
    }
}

}  // namespace

void sort_master_file(shell::Session& s) {
    auto& c = s.con;
    shell::standard_colour(s);
    c.clear();
    shell::show_title(s, "       MASTER FILE SORT       ");
    c.print_at(12, 20, "PACKING FILE");

    s.close(shell::Slot::master);
    s.open_master();
    const std::vector<std::uint8_t> old_bytes = [&] {
        auto& m = s.master();
        std::vector<std::uint8_t> all(static_cast<std::size_t>(m.length()));
        if (!all.empty()) {
            // The backup copies every byte, a partial last record included.
            const auto records = static_cast<int>(all.size() / data::description_size) + 1;
            std::vector<std::uint8_t> block = m.read_block(1, records);
            std::copy_n(block.begin(), all.size(), all.begin());
        }
        return all;
    }();

    std::vector<Raw> kept;
    for (int n = 1; n <= s.master_count; ++n) {
        Raw r{};  // past the end of the file: zero bytes
        const std::size_t off = static_cast<std::size_t>(n - 1) * data::description_size;
        if (off < old_bytes.size()) {
            std::copy_n(old_bytes.begin() + static_cast<std::ptrdiff_t>(off),
                        std::min(r.size(), old_bytes.size() - off), r.begin());
        }
        if (face_value(r) > 0.0f) kept.push_back(r);
    }
    if (kept.size() > static_cast<std::size_t>(max_kept)) {
        shell::message_box(s, "OVER 1000 FILES - MASTER NOT SORTED");
        return;
    }

    c.print_at(13, 20, "SORTING RECORDS - ");
    shell_sort(kept, key_less, [&](int gap) { c.print_at(13, 40, shell::list_form(gap)); });

    // An empty master file reads as a missing one at the next start, which would lock the
    // user out of a collection whose every coin file was deleted: keep one blank description.
    if (kept.empty()) kept.push_back(data::FileDescription::blank().encode());
    std::vector<std::uint8_t> new_bytes;
    new_bytes.reserve(kept.size() * data::description_size);
    for (const Raw& r : kept) new_bytes.insert(new_bytes.end(), r.begin(), r.end());

    remove_if_present(s, data::master_backup_name);
    s.close(shell::Slot::master);
    keep_backup(s, old_bytes);
    // From the rename COINMSTR is the new file: the count follows it even if the folder
    // flush or the reopen fails.
    data::replace_file(s.fs, data::master_file_name, data::master_scratch_name, new_bytes,
                       [&] { s.master_count = static_cast<std::int16_t>(kept.size()); });
    s.open_master();
    s.master_count = data::count_from_length(s.master().length());
    c.clear();
    shell::prompt_colour(s);
    remove_if_present(s, data::master_backup_name);
}

}  // namespace quarvel::maintenance
