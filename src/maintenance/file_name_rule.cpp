// The file-name rule shared by create, merge and recall.
#include "maintenance/file_name_rule.h"

#include <span>

#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::maintenance {

std::string first_name(std::string_view face_value_text) {
    constexpr std::size_t stem_width = 6;
    if (face_value_text.size() > stem_width)
        throw data::Failure{data::error::illegal_function_call};
    std::string stem(stem_width - face_value_text.size(), '0');
    stem += face_value_text;
    bool had_point = false;
    for (char& c : stem) {
        if (c == '.') {
            c = '0';
            had_point = true;
        }
    }
    return had_point ? "0" + stem + "A" : stem + "A1";
}

std::optional<std::string> successor_name(std::string_view name) {
    std::string next(name.substr(0, 8));
    next.resize(8, ' ');
    char& series = next[6];
    char& serial = next[7];
    // Past "Z" come characters no file name should hold.
    if (serial == 'Z' || serial == 'z') return std::nullopt;
    if (serial == '9') {
        if (series == 'Z') return std::nullopt;
        serial = '1';
        series = static_cast<char>(series + 1);
    } else {
        serial = static_cast<char>(serial + 1);
    }
    return next;
}

std::optional<std::string> new_file_name(shell::Session& s, float face_value,
                                         std::string_view face_value_text) {
    const int count = s.master_count;
    std::vector<data::FileDescription> all;
    if (count > 0) {
        // One read for the whole master file: the search runs on every create and merge.
        const std::vector<std::uint8_t> block = s.master().read_block(1, count);
        for (int i = 0; i < count; ++i) {
            all.push_back(
                data::FileDescription::decode(std::span<const std::uint8_t, data::description_size>(
                    block.data() + static_cast<std::size_t>(i) * data::description_size,
                    data::description_size)));
        }
    }
    std::optional<std::string> best;
    for (const auto& d : all) {
        if (d.face_value != face_value) continue;
        // Plain text order over all 8 characters, trailing blanks included.
        if (!best || d.file_name.view() > std::string_view(*best)) best = d.file_name.str();
    }
    std::optional<std::string> name = best ? successor_name(*best) : first_name(face_value_text);
    // A name typed by hand in another series, or a coin file left on the disk without a
    // description, must not be written over: step on to a name that is free.
    while (name && is_taken(s, all, *name)) name = successor_name(*name);
    return name;
}

bool is_taken(shell::Session& s, const std::vector<data::FileDescription>& descriptions,
              std::string_view name) {
    data::FixedText<8> field(name);
    for (const auto& d : descriptions) {
        if (d.file_name == field) return true;
    }
    const std::string plain = field.trimmed();
    if (!data::is_plain_name(plain) || !s.fs.exists(plain)) return false;
    data::RecordFile existing(s.fs, plain, data::coin_record_size);
    return existing.length() > 0;
}

}  // namespace quarvel::maintenance
