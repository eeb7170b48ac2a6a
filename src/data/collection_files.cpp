// The collection's files by identity and by folder and name.
#include "data/collection_files.h"

#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "data/record_file.h"

namespace quarvel::data {
namespace {

// The folder a name lies in, as the kernel reaches it: `folder/.` follows a link on the way.
std::optional<FileIdentity> folder_identity(FileSystem& fs, const std::string& path) {
    return fs.identity(path_in(folder_of(path), "."));
}

// Trailing slashes say nothing about which file a name is.
std::string trimmed_path(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool ends_with_folded(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() &&
           folded_name(name.substr(name.size() - tail.size())) == folded_name(tail);
}

}  // namespace

CollectionFiles::CollectionFiles(FileSystem& fs, const std::string& dir,
                                 const std::vector<std::string>& drive_folders)
    : fs_(fs) {
    collection_folder_ = fs_.identity(path_in(dir, "."));
    if (collection_folder_) files_.emplace(*collection_folder_, "the collection folder");
    for (std::string_view name : reserved_names) {
        add(path_in(dir, name), "the collection's " + std::string(name));
    }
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

std::optional<std::string> CollectionFiles::use_of(const std::string& named_path) const {
    const std::string path = trimmed_path(named_path);
    if (const auto id = fs_.identity(path)) {
        if (auto use = use_of(*id)) return use;
    }
    const auto folder = folder_identity(fs_, path);
    if (!folder) return std::nullopt;
    const std::string name = name_of(path);
    const auto by_name = names_.find({*folder, folded_name(name)});
    if (by_name != names_.end()) return by_name->second;
    if (folder == collection_folder_ && is_change_scratch_name(name))
        return "a scratch file of a change to the collection";
    // A drive folder holds the archives and nothing else.
    const auto drive = drives_.find(*folder);
    if (drive == drives_.end()) return std::nullopt;
    if (ends_with_folded(name, copy_extension)) return "an archived copy in a drive folder";
    return "a file in " + drive->second;
}

void CollectionFiles::add(const std::string& path, const std::string& use) {
    if (const auto id = fs_.identity(path)) files_.emplace(*id, use);
    if (const auto folder = folder_identity(fs_, path)) {
        names_.emplace(std::pair{*folder, folded_name(name_of(path))}, use);
    }
}

void CollectionFiles::add_drive(const std::string& drive) {
    const std::string use = "the drive folder " + drive;
    // By its name too, so that nothing is made where a drive folder is still to come.
    add(trimmed_path(drive), use);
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
        add(path_in(drive, entry), "a file in the drive folder " + drive);
    }
}

}  // namespace quarvel::data
