// The collection's files by identity and by folder and name.
#include "data/collection_files.h"

#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::data {
namespace {

// On a folder that ignores case (a FAT stick) two spellings are one name, and refusing a near
// twin of a collection file costs nothing.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a name lies in, as the kernel reaches it: `folder/.` follows a link on the way.
std::optional<FileIdentity> folder_identity(FileSystem& fs, const std::string& path) {
    return fs.identity(path_in(folder_of(path), "."));
}

}  // namespace

CollectionFiles::CollectionFiles(FileSystem& fs, const std::string& dir,
                                 const std::vector<std::string>& drive_folders)
    : fs_(fs) {
    for (std::string_view name : reserved_names) {
        add(path_in(dir, name), name == master_file_name ? "the collection's master file"
                                                         : "the collection's " + std::string(name));
    }
    collection_folder_ = fs_.identity(path_in(dir, "."));
    const std::string master = path_in(dir, master_file_name);
    if (fs_.kind(master) == FileKind::regular) {
        RecordFile file(fs_, master, description_size, Access::read_only);
        for (const FileDescription& d : read_descriptions(file, count_from_length(file.length()))) {
            if (d.names_no_file()) continue;
            const std::string name = d.file_name.trimmed();
            // A name that is not plain is never opened, so it is no file of the collection.
            if (is_plain_name(name)) add(path_in(dir, name), "a coin file of the collection");
        }
    }
    for (const std::string& drive : drive_folders) add_drive(drive);
}

std::optional<std::string> CollectionFiles::use_of(const FileIdentity& id) const {
    const auto it = files_.find(id);
    if (it != files_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> CollectionFiles::use_of(const std::string& path) const {
    if (const auto id = fs_.identity(path)) {
        if (auto use = use_of(*id)) return use;
    }
    const auto folder = folder_identity(fs_, path);
    if (!folder) return std::nullopt;
    const auto named = names_.find({*folder, folded(base_name(path))});
    if (named != names_.end()) return named->second;
    if (folder == collection_folder_ && is_change_scratch_name(base_name(path)))
        return "a scratch file of a change to the collection";
    // A drive folder holds the archives and nothing else.
    const auto drive = drives_.find(*folder);
    if (drive != drives_.end()) return "a file in " + drive->second;
    return std::nullopt;
}

void CollectionFiles::add(const std::string& path, const std::string& use) {
    if (const auto id = fs_.identity(path)) files_.emplace(*id, use);
    if (const auto folder = folder_identity(fs_, path)) {
        names_.emplace(std::pair{*folder, folded(base_name(path))}, use);
    }
}

void CollectionFiles::add_drive(const std::string& drive) {
    const std::string use = "the drive folder " + drive;
    const auto id = fs_.identity(path_in(drive, "."));
    if (!id) return;
    files_.emplace(*id, use);
    drives_.emplace(*id, use);
    std::vector<std::string> entries;
    try {
        entries = fs_.list_folder(drive);
    } catch (const Error&) {
        return;  // a drive folder that cannot be read holds nothing a write could reach
    }
    for (const std::string& entry : entries) {
        if (const auto entry_id = fs_.identity(path_in(drive, entry))) {
            files_.emplace(*entry_id, "a file in the drive folder " + drive);
        }
    }
}

}  // namespace quarvel::data
