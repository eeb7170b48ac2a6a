// Plain-name rule, paths, and the fault-injecting wrapper of the file-system seam.
#include "data/file_system.h"

#include "data/failure.h"

namespace quarvel::data {

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

void require_plain_name(std::string_view name) {
    if (!is_plain_name(name)) throw Failure{error::bad_file_name};
}

std::string path_in(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string p = folder;
    if (p.back() != '/') p.push_back('/');
    p += name;
    return p;
}

void FaultyFileSystem::tick() {
    ++calls_;
    if (calls_ == fail_at_) {
        fired_ = true;
        fail_with_errno(errno_);
    }
}

int FaultyFileSystem::open(const std::string& path) {
    tick();
    return inner_.open(path);
}
std::size_t FaultyFileSystem::read_at(int h, std::uint64_t off, void* buf, std::size_t n) {
    tick();
    return inner_.read_at(h, off, buf, n);
}
void FaultyFileSystem::write_at(int h, std::uint64_t off, const void* buf, std::size_t n) {
    tick();
    inner_.write_at(h, off, buf, n);
}
std::uint64_t FaultyFileSystem::length(int h) {
    tick();
    return inner_.length(h);
}
void FaultyFileSystem::truncate(int h, std::uint64_t len) {
    tick();
    inner_.truncate(h, len);
}
void FaultyFileSystem::flush(int h) {
    tick();
    inner_.flush(h);
}
void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    tick();
    inner_.rename(from, to);
}
void FaultyFileSystem::remove(const std::string& path) {
    tick();
    inner_.remove(path);
}
bool FaultyFileSystem::exists(const std::string& path) {
    tick();
    return inner_.exists(path);
}
FolderState FaultyFileSystem::folder_state(const std::string& path) {
    tick();
    return inner_.folder_state(path);
}

}  // namespace quarvel::data
