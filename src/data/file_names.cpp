// The search of the master file and the data directory for a free coin-file name.
#include "data/file_names.h"

#include <span>

#include "data/failure.h"
#include "rules/file_name_rule.h"

namespace quarvel::data {

std::optional<std::string> new_file_name(FileSystem& fs, RecordFile& master, int master_count,
                                         float face_value, std::string_view face_value_text) {
    std::vector<FileDescription> all;
    if (master_count > 0) {
        // One read for the whole master file: the search runs on every create and merge.
        const std::vector<std::uint8_t> block = master.read_block(1, master_count);
        for (int i = 0; i < master_count; ++i) {
            all.push_back(FileDescription::decode(std::span<const std::uint8_t, description_size>(
                block.data() + static_cast<std::size_t>(i) * description_size, description_size)));
        }
    }
    std::optional<std::string> best;
    for (const auto& d : all) {
        if (d.face_value != face_value) continue;
        // Plain text order over all 8 characters, trailing blanks included.
        if (!best || d.file_name.view() > std::string_view(*best)) best = d.file_name.str();
    }
    std::optional<std::string> name;
    if (best) {
        name = rules::successor_name(*best);
    } else {
        name = rules::first_name(face_value_text);
        if (!name) throw Failure{error::illegal_function_call};
    }
    // A name typed by hand in another series, or a coin file left on the disk without a
    // description, must not be written over: step on to a name that is free.
    while (name && is_taken(fs, all, *name)) name = rules::successor_name(*name);
    return name;
}

bool is_taken(FileSystem& fs, const std::vector<FileDescription>& descriptions,
              std::string_view name) {
    FixedText<8> field(name);
    for (const auto& d : descriptions) {
        if (d.file_name == field) return true;
    }
    const std::string plain = field.trimmed();
    if (!is_plain_name(plain) || !fs.exists(plain)) return false;
    RecordFile existing(fs, plain, coin_record_size);
    return existing.length() > 0;
}

}  // namespace quarvel::data
