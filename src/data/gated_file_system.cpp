// Opening an existing file changes nothing, so only an open that makes one waits for readers.
#include "data/gated_file_system.h"

namespace quarvel::data {

int GatedFileSystem::open(const std::string& path) {
    if (inner().kind(path) == FileKind::missing) gate_.hold();
    return inner().open(path);
}

int GatedFileSystem::create_new(const std::string& path) {
    gate_.hold();
    return inner().create_new(path);
}

void GatedFileSystem::write_at(int handle, std::uint64_t offset, const void* buffer,
                               std::size_t size) {
    gate_.hold();
    inner().write_at(handle, offset, buffer, size);
}

void GatedFileSystem::truncate(int handle, std::uint64_t length) {
    gate_.hold();
    inner().truncate(handle, length);
}

void GatedFileSystem::rename(const std::string& from, const std::string& to) {
    gate_.hold();
    inner().rename(from, to);
}

void GatedFileSystem::link(const std::string& existing, const std::string& new_name) {
    gate_.hold();
    inner().link(existing, new_name);
}

void GatedFileSystem::remove(const std::string& path) {
    gate_.hold();
    inner().remove(path);
}

void GatedFileSystem::make_folder(const std::string& path, unsigned mode) {
    gate_.hold();
    inner().make_folder(path, mode);
}

void GatedFileSystem::create_private_folder(const std::string& path) {
    gate_.hold();
    inner().create_private_folder(path);
}

void GatedFileSystem::create_folder(const std::string& path) {
    gate_.hold();
    inner().create_folder(path);
}

void GatedFileSystem::remove_folder(const std::string& path) {
    gate_.hold();
    inner().remove_folder(path);
}

}  // namespace quarvel::data
