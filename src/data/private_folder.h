// Folders the program keeps for itself outside a collection (the backups), and the real
// name of a folder, which tells two folders of the same name apart.
#pragma once

#include <string>

namespace quarvel::data {

// The absolute path of `path` with every link and "." or ".." resolved. A part that does not
// exist yet is kept as written, so a folder that was lost still has a name. Throws Error.
std::string real_path(const std::string& path);

// Makes `folder` and any missing parent, each new one readable by its owner only; then
// require_private_folder(folder). A file where a folder should be is a Error (errno
// ENOTDIR) whose message is "not a folder", naming that path.
void make_private_folder(const std::string& folder);
// An existing `folder` must be a folder, not a link to one (error 75), owned by this user
// (error 70, saying how to move it aside), and is made 0700 when it was more open. Returns
// false when it is missing. Throws Error.
bool require_private_folder(const std::string& folder);

}  // namespace quarvel::data
