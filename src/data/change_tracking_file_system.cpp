// A call that fails part-way may still have changed something, so a write counts as soon as
// it is tried; a call that makes a name counts once it is known to have made one.
#include "data/change_tracking_file_system.h"

namespace quarvel::data {

int ChangeTrackingFileSystem::open(const std::string& path) {
    // Opening an existing file changes nothing; opening a missing one makes it.
    const bool existed = inner().kind(path) != FileKind::missing;
    const int handle = inner().open(path);
    if (!existed) changed_ = true;
    return handle;
}

int ChangeTrackingFileSystem::create_new(const std::string& path) {
    const int handle = inner().create_new(path);
    changed_ = true;
    return handle;
}

void ChangeTrackingFileSystem::write_at(int handle, std::uint64_t offset, const void* buffer,
                                        std::size_t size) {
    changed_ = true;
    inner().write_at(handle, offset, buffer, size);
}

void ChangeTrackingFileSystem::truncate(int handle, std::uint64_t length) {
    changed_ = true;
    inner().truncate(handle, length);
}

void ChangeTrackingFileSystem::rename(const std::string& from, const std::string& to) {
    inner().rename(from, to);
    changed_ = true;
}

void ChangeTrackingFileSystem::link(const std::string& existing, const std::string& new_name) {
    inner().link(existing, new_name);
    changed_ = true;
}

void ChangeTrackingFileSystem::remove(const std::string& path) {
    inner().remove(path);
    changed_ = true;
}

void ChangeTrackingFileSystem::create_private_folder(const std::string& path) {
    changed_ = true;
    inner().create_private_folder(path);
}

void ChangeTrackingFileSystem::create_folder(const std::string& path) {
    changed_ = true;
    inner().create_folder(path);
}

void ChangeTrackingFileSystem::remove_folder(const std::string& path) {
    changed_ = true;
    inner().remove_folder(path);
}

}  // namespace quarvel::data
