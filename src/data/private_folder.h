// Folders the program keeps for itself outside a collection (the backups), and the real
// name of a folder, which tells two folders of the same name apart.
#pragma once

#include <string>

namespace quarvel::data {

// The absolute path of `path` with every link and "." or ".." resolved. A part that does not
// exist yet is kept as written, so a folder that was lost still has a name. Throws Failure.
std::string real_path(const std::string& path);

// Makes `folder` and any missing parent, each new one readable by its owner only. `folder`
// itself must then be a folder, not a link to one (error 75), and is made 0700 when it
// was more open. Throws Failure.
void make_private_folder(const std::string& folder);

}  // namespace quarvel::data
