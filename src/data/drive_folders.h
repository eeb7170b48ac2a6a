// The folders that stand for archive drives A: and B:, and the one rule Archive, Recall and
// backup follow before they use one.
#pragma once

#include <string>
#include <string_view>

#include "data/file_system.h"
#include "data/settings.h"

namespace quarvel::data {

// The settings used when QUARVEL_DRIVE_A and QUARVEL_DRIVE_B are not set: folders of these
// names inside the collection folder.
inline constexpr std::string_view default_drive_folders[] = {default_drive_a, default_drive_b};

// What a drive folder holds: the archive index, and each archived coin file's copy under its
// name and this extension.
inline constexpr std::string_view index_file_name = "COINMSTR.NDX";
inline constexpr std::string_view copy_extension = ".NDX";

enum class DriveFolderState {
    folder,        // a folder to use
    missing,       // nothing of that name: the drive is not ready
    link_refused,  // a default drive folder that is a symbolic link
    not_a_folder,  // a file, a device or a link to one
};

struct DriveFolder {
    std::string path;  // the folder as the program opens it
    DriveFolderState state;
};

// A setting the user made (any other value than the defaults) is the user's choice and is
// followed when it is a symbolic link, a mounted stick being reached that way; a default
// drive folder lies in the collection folder, where a link would make Archive write outside
// it, so a link there is refused. A relative setting lies in `collection` ("" for the current
// folder).
DriveFolder find_drive_folder(FileSystem& fs, const std::string& collection,
                              const std::string& setting);

// Throws Error 75 for a refused link and 76 (path not found) for a drive folder that is not
// a folder; a missing one is left to the caller, which may take it for a drive not ready.
void require_usable_drive_folder(const DriveFolder& drive);

}  // namespace quarvel::data
