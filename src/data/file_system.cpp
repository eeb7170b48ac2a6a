// The plain-name rule and paths in a folder.
#include "data/file_system.h"

#include <algorithm>

#include "data/failure.h"

namespace quarvel::data {

// What a file system that cannot tell does for the calls added after the first ones.
std::optional<FileIdentity> FileSystem::identity(const std::string&) {
    throw Error{error::illegal_function_call};
}
FileIdentity FileSystem::open_identity(int) {
    throw Error{error::illegal_function_call};
}
std::int64_t FileSystem::modified_ns(int) {
    throw Error{error::illegal_function_call};
}
FileKind FileSystem::target_kind(const std::string& path) {
    throw Error{error::illegal_function_call, 0, path};
}
int FileSystem::open_stream(const std::string& path) {
    throw Error{error::illegal_function_call, 0, path};
}
void FileSystem::write_stream(int, const void*, std::size_t) {
    throw Error{error::illegal_function_call};
}
void FileSystem::close_checked(int handle) {
    close(handle);
}
std::string FileSystem::absolute_path(const std::string& path) {
    return path;
}
void FileSystem::create_private_folder(const std::string& path) {
    throw Error{error::illegal_function_call, 0, path};
}
void FileSystem::remove_folder(const std::string& path) {
    throw Error{error::illegal_function_call, 0, path};
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || is_reserved_name(name)) return false;
    for (char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

namespace {

// Without regard to case: in a folder that ignores it (a FAT stick, say), "coinmstr" is the
// master file itself.
bool same_letter(char typed, char reserved) {
    return (typed >= 'a' && typed <= 'z' ? static_cast<char>(typed - 'a' + 'A') : typed) ==
           reserved;
}

}  // namespace

bool is_change_scratch_name(std::string_view name) {
    constexpr std::size_t most_digits = 9;
    if (name.size() <= change_scratch_prefix.size() ||
        name.size() > change_scratch_prefix.size() + most_digits)
        return false;
    const std::string_view head = name.substr(0, change_scratch_prefix.size());
    if (!std::equal(head.begin(), head.end(), change_scratch_prefix.begin(),
                    change_scratch_prefix.end(), same_letter))
        return false;
    const std::string_view number = name.substr(change_scratch_prefix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_reserved_name(std::string_view name) {
    for (std::string_view reserved : reserved_names) {
        if (std::equal(name.begin(), name.end(), reserved.begin(), reserved.end(), same_letter))
            return true;
    }
    return is_change_scratch_name(name);
}

void require_plain_name(std::string_view name) {
    if (!is_plain_name(name)) throw Error{error::bad_file_name};
}

std::string path_in(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string p = folder;
    if (p.back() != '/') p.push_back('/');
    p += name;
    return p;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void require_regular_file(FileSystem& fs, const std::string& path) {
    switch (fs.kind(path)) {
        case FileKind::regular:
            return;
        case FileKind::missing:
            throw Error{error::file_not_found};
        default:
            throw Error{error::path_access};
    }
}

void require_no_link(FileSystem& fs, const std::string& path) {
    const FileKind k = fs.kind(path);
    if (k != FileKind::missing && k != FileKind::regular) throw Error{error::path_access};
}

std::uint64_t length_of(FileSystem& fs, const std::string& path) {
    const int h = fs.open_read(path);
    try {
        const std::uint64_t n = fs.length(h);
        fs.close(h);
        return n;
    } catch (...) {
        fs.close(h);
        throw;
    }
}

std::vector<std::uint8_t> read_up_to(FileSystem& fs, int handle, std::size_t most) {
    std::vector<std::uint8_t> bytes(most);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t got = fs.read_at(handle, at, bytes.data() + at, bytes.size() - at);
        if (got == 0) break;
        at += got;
    }
    bytes.resize(at);
    return bytes;
}

}  // namespace quarvel::data
