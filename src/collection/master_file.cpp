#include "collection/master_file.h"

#include "data/record_file.h"

namespace quarvel::collection {

std::vector<data::FileDescription> read_master(data::FileSystem& fs, const std::string& folder) {
    const std::string path = data::path_in(folder, data::master_file_name);
    if (!fs.exists(path)) {
        const std::string shown = folder.empty() ? std::string(".") : folder;
        if (fs.kind(data::path_in(folder, data::master_backup_name)) == data::FileKind::regular) {
            throw NoCollection{shown +
                               " holds no COINMSTR; COINMSTR.BAK holds the last master file: "
                               "rename it to COINMSTR"};
        }
        throw NoCollection{shown + " holds no collection (no COINMSTR); quarvel init makes one"};
    }
    data::RecordFile master(fs, path, data::description_size, data::Access::read_only);
    return data::read_descriptions(master, data::count_from_length(master.length()));
}

}  // namespace quarvel::collection
