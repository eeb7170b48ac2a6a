// Where a drive folder is, and whether it may be used.
#include "data/drive_folders.h"

#include <algorithm>
#include <cerrno>

#include "data/failure.h"

namespace quarvel::data {

// Turns a drive setting into a path and a state, then lets require_usable_drive_folder turn two of
// those states into failures. The search itself reports an unsuitable folder through the state
// alone, so a caller can look at it before deciding to throw.
DriveFolder find_drive_folder(FileSystem& fs, const std::string& collection,
                              const std::string& setting) {
    // The text is compared, not the place: "A" is a default, while "./A" counts as the user's own
    // setting and may be a link.
    const bool user_set =
        std::find(std::begin(default_drive_folders), std::end(default_drive_folders), setting) ==
        std::end(default_drive_folders);
    // An absolute setting is used as it stands. The state starts as missing, so the missing case
    // below has nothing to set.
    DriveFolder d{
        !setting.empty() && setting.front() == '/' ? setting : path_in(collection, setting),
        DriveFolderState::missing};
    switch (fs.kind(d.path)) {
        case FileKind::directory:
            d.state = DriveFolderState::folder;
            break;
        case FileKind::missing:
            break;
        case FileKind::symlink:
            if (!user_set) {
                d.state = DriveFolderState::link_refused;
            } else if (fs.folder_state(d.path) != FolderState::missing) {
                d.state = DriveFolderState::folder;
            } else {
                // A dangling link is a stick that is not in; a link to a file is no folder.
                d.state =
                    fs.exists(d.path) ? DriveFolderState::not_a_folder : DriveFolderState::missing;
            }
            break;
        case FileKind::regular:
        case FileKind::other:
            d.state = DriveFolderState::not_a_folder;
            break;
    }
    return d;
}

void require_usable_drive_folder(const DriveFolder& drive) {
    if (drive.state == DriveFolderState::link_refused)
        throw Error{error::path_access, ELOOP, drive.path};
    if (drive.state == DriveFolderState::not_a_folder)
        throw Error{error::path_not_found, ENOTDIR, drive.path};
}

}  // namespace quarvel::data
