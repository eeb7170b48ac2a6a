// A new coin file: its name by the file-name rule and its description. Create New File,
// Merge Two Files and import all name and describe their new files here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/file_names.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::collection {

// Many names at once, for import: each name given is taken from then on.
using data::NewFileNames;

// The name for one new file of this face value over the first `master_count` descriptions
// of `master` and the data directory; nullopt when none is left ("TOO MANY FILES"). A name
// that is not a plain coin-file name (one made from a name typed by hand) is error 64,
// raised before anything is written.
std::optional<data::FixedText<8>> choose_file_name(data::FileSystem& fs, data::RecordFile& master,
                                                   int master_count, float face_value,
                                                   std::string_view face_value_text);

struct NewDescription {
    std::string_view denomination, variety;
    float face_value = 0;
    std::string_view first_year;
};
// The description of a new file of `count` records.
data::FileDescription describe_new_file(const NewDescription& d, const data::FixedText<8>& name,
                                        std::int16_t count);

}  // namespace quarvel::collection
