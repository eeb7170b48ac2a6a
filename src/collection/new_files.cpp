// New coin files: the name and the description.
#include "collection/new_files.h"

namespace quarvel::collection {

// Picks the name of a new coin file and builds the description that carries it. A caller handles
// the empty result first, then passes the name on with the texts and the record count. The name is
// checked after it has been put into its eight-character field, so the check sees the text that
// will be stored.
std::optional<data::FixedText<8>> choose_file_name(data::FileSystem& fs, data::RecordFile& master,
                                                   int master_count, float face_value,
                                                   std::string_view face_value_text) {
    const std::optional<std::string> name =
        data::new_file_name(fs, master, master_count, face_value, face_value_text);
    if (!name) return std::nullopt;
    const data::FixedText<8> field(*name);
    data::require_plain_name(field.trimmed());
    return field;
}

data::FileDescription describe_new_file(const NewDescription& d, const data::FixedText<8>& name,
                                        std::int16_t count) {
    // Only the description is built here; writing it to the master file is left to the caller.
    data::FileDescription fd;
    fd.record_count = count;
    fd.denomination.assign(d.denomination);
    fd.variety.assign(d.variety);
    fd.face_value = d.face_value;
    fd.first_year.assign(d.first_year);
    fd.file_name = name;
    return fd;
}

}  // namespace quarvel::collection
