// The folders named by the settings, worked out on each question so a test can give its own.
#include "data/places.h"

#include "data/failure.h"

namespace quarvel::data {
namespace {

std::string without_trailing_slashes(std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::string data_home(const Settings& settings) {
    if (settings.data_home) return without_trailing_slashes(*settings.data_home);
    if (settings.home) return without_trailing_slashes(*settings.home) + "/.local/share";
    throw Error{0,
                0,
                {},
                "no folder for the program's own files: set XDG_DATA_HOME or HOME to an "
                "absolute folder"};
}

std::string data_folder(const Settings& settings) {
    return data_home(settings) + "/quarvel";
}

std::string backups_root(const Settings& settings) {
    return data_home(settings) + "/quarvel-backups";
}

std::string gates_folder(const Settings& settings) {
    if (settings.state_home)
        return without_trailing_slashes(*settings.state_home) + "/quarvel/locks";
    if (settings.home)
        return without_trailing_slashes(*settings.home) + "/.local/state/quarvel/locks";
    return {};
}

CollectionChoice choose_collection(const Settings& settings,
                                   const std::function<bool(const std::string& folder)>& holds) {
    CollectionChoice choice{".", true, {{"the current folder", "."}}};
    if (holds(".")) return choice;
    if (settings.named_collection) {
        choice.looked.emplace_back("$QUARVEL_DATA", *settings.named_collection);
        choice.folder = *settings.named_collection;
        choice.found = holds(choice.folder);
        return choice;
    }
    try {
        std::string usual = data_folder(settings);
        choice.looked.emplace_back("the data folder", usual);
        if (holds(usual)) {
            choice.folder = std::move(usual);
            return choice;
        }
    } catch (const Error&) {
        // No home folder: nowhere else to look.
    }
    choice.found = false;
    return choice;
}

bool holds_master(FileSystem& fs, const std::string& folder) {
    const std::string master = path_in(folder == "." ? "" : folder, master_file_name);
    return folder == "." ? fs.kind(master) != FileKind::missing
                         : fs.kind(master) == FileKind::regular;
}

}  // namespace quarvel::data
