// Sort one file: the choice screen, the text keys, the Shell sort with its gaps shown, and
// the sorted file written beside the old one. The keys only decide the order: every kept
// record is written back byte for byte as it was read.
#include "maintenance/sort_one_file.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/replace_file.h"
#include "maintenance/shell_sort.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/selection.h"

namespace quarvel::maintenance {
namespace {

// The number text of a key: list form without its trailing blank, filled to 8 characters.
// A longer one (12345.67) is kept whole and takes part in the order as it stands.
std::string number_field(std::string text) {
    if (text.size() < 8) text.resize(8, ' ');
    return text;
}

std::string sort_key(const data::CoinRecord& r, char choice) {
    std::string key;
    key.reserve(54);
    const std::string_view date = r.date.view(), variety = r.variety.view();
    switch (choice) {
        case 'D':
            key.append(date).append(variety);
            break;
        case 'V':
            key.append(variety).append(date);
            break;
        default:  // 'T': the first five characters of the variety lead, then the date
            key.append(variety.substr(0, 5)).append(date).append(variety.substr(5));
            break;
    }
    key.append(r.grade.view());
    key += number_field(shell::number_text(static_cast<long>(r.quantity)));
    key += number_field(shell::number_text(r.value));
    key += number_field(shell::number_text(r.cost));
    return key;
}

// The choice is echoed after its prompt.
constexpr int selection_row = 15, selection_col = 30;
constexpr std::string_view selection_prompt = "YOUR SELECTION ";

// The choice screen; returns the upper-cased key.
std::string ask_sort_choice(shell::Session& s) {
    using namespace shell;
    auto& c = s.con;
    c.clear();
    c.fg(Colour::light_green);
    c.print_at(6, 20, "SORT FILE BY -");
    option_lines(s, 20, {{8, " Date, Variety "}, {10, " Variety, Date "}, {12, " Type Set      "}});
    c.colour(Colour::light_cyan, Colour::blue);
    c.print_at(selection_row, selection_col, selection_prompt);
    entry_colour(s);
    std::string key = upper(c.read_key());
    // An extended key has nothing to show.
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ') {
        c.print_at(selection_row, selection_col + static_cast<int>(selection_prompt.size()), key);
    }
    return key;
}

// The file to sort and the order chosen for it ('D', 'V' or 'T'); nullopt for the menu.
struct Request {
    int selected = 0;
    char order = 0;
};

std::optional<Request> ask_request(shell::Session& s) {
    for (;;) {
        const std::optional<int> selected =
            shell::select_coin_file(s, "        SORT ONE FILE         ");
        if (!selected) return std::nullopt;
        const std::string key = ask_sort_choice(s);
        if (key == "?") return std::nullopt;
        if (key == "D" || key == "V" || key == "T") return Request{*selected, key[0]};
        shell::message_box(s, "ENTRY MUST BE D, V, OR T");
    }
}

// The keys of the records that are not blank, and for each its record's place in the file.
struct Keys {
    std::vector<std::string> keys;
    std::vector<int> source;
};

Keys keys_of(const std::vector<std::uint8_t>& old, int count, char order) {
    Keys k;
    for (int i = 0; i < count; ++i) {
        const auto raw = std::span<const std::uint8_t, data::coin_record_size>(
            old.data() + static_cast<std::size_t>(i) * data::coin_record_size,
            data::coin_record_size);
        const auto record = data::CoinRecord::decode(raw);
        if (record.is_blank()) continue;
        k.keys.push_back(sort_key(record, order));
        k.source.push_back(i);
    }
    return k;
}

// The key numbers in the order of their keys, each gap of the sort shown as it starts.
std::vector<int> sorted_order(shell::Session& s, const std::vector<std::string>& keys) {
    auto& c = s.con;
    c.print_at(13, 20, "SORTING RECORDS - ");
    std::vector<int> order(keys.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    shell_sort(
        order, [&](int a, int b) { return keys[a] < keys[b]; },
        [&](int gap) { c.print_at(13, 40, shell::list_form(gap)); });
    return order;
}

// The kept records byte for byte in their new order. With blank records dropped the new
// file keeps the old length, padded with zero (blank) records, until the smaller count is
// stored: the count never covers more records than the file holds, and no kept record
// ever lies past it.
std::vector<std::uint8_t> in_order(const std::vector<std::uint8_t>& old, const Keys& k,
                                   const std::vector<int>& order, int count) {
    std::vector<std::uint8_t> sorted;
    sorted.reserve(static_cast<std::size_t>(count) * data::coin_record_size);
    constexpr auto record = static_cast<std::ptrdiff_t>(data::coin_record_size);
    for (int key : order) {
        const auto first = old.begin() + static_cast<std::ptrdiff_t>(k.source[key]) * record;
        sorted.insert(sorted.end(), first, first + record);
    }
    sorted.resize(static_cast<std::size_t>(count) * data::coin_record_size, 0);
    return sorted;
}

}  // namespace

void sort_one_file(shell::Session& s) {
    using namespace shell;
    auto& c = s.con;
    const std::optional<Request> request = ask_request(s);
    if (!request) return;

    data::FileDescription fd = s.read_description(request->selected);
    // A count below 0 is damage in the master file, not a file of no records to write back.
    if (fd.record_count < 0) {
        message_box(s, "RECORD COUNT BELOW 0 - FILE NOT SORTED");
        return;
    }
    c.clear();
    standard_colour(s);
    const int count = fd.record_count;
    const std::string path = data::path_in("", fd.file_name.trimmed());
    const std::vector<std::uint8_t> old =
        s.open_coin_file(shell::Slot::coin, fd.file_name).read_block(1, count);

    const Keys k = keys_of(old, count, request->order);
    const int kept = static_cast<int>(k.keys.size());
    if (kept > data::max_coin_records) {
        message_box(s, "OVER 1000 RECORDS - FILE NOT SORTED");
        s.close(shell::Slot::coin);
        return;
    }
    const bool dropped = count > kept;
    if (dropped) {
        c.fg(Colour::bright_white);
        c.print_at(15, 25, "BLANK RECORDS FOUND");
    }
    const std::vector<std::uint8_t> sorted = in_order(old, k, sorted_order(s, k.keys), count);
    s.close(shell::Slot::coin);
    data::replace_file(s.fs, path, data::coin_scratch_name, sorted);
    if (dropped) {
        fd.record_count = static_cast<std::int16_t>(kept);
        s.write_description(request->selected, fd);
        s.master().flush();
        auto& sorted_file = s.open_coin_file(shell::Slot::coin, fd.file_name);
        sorted_file.truncate_records(kept);
        sorted_file.flush();
    }
    s.close(shell::Slot::coin);
}

}  // namespace quarvel::maintenance
