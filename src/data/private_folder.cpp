// Real paths and owner-only folders through POSIX calls.
#include "data/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/failure.h"

namespace quarvel::data {
namespace {

// Appending a slash makes the last part end like the others, so the loop needs no step after it.
// Runs of slashes yield nothing: "/a//b/" gives "a" and "b".
std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

// getcwd with a null buffer allocates the result with malloc, so it is released with free once the
// string has been copied out.
std::string current_folder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) fail_with_errno(errno, ".");
    return cwd.get();
}

std::string link_target(const std::string& link, const std::string& shown) {
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) fail_with_errno(errno, shown);
    if (static_cast<std::size_t>(n) >= buf.size()) fail_with_errno(ENAMETOOLONG, shown);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

[[noreturn]] void not_a_folder(const std::string& path) {
    throw Error{error::path_not_found, ENOTDIR, path, "not a folder"};
}

}  // namespace

std::string real_path(const std::string& path) {
    if (path.empty()) throw Error{error::bad_file_name};
    const std::string absolute = path.front() == '/' ? path : current_folder() + "/" + path;
    // One part at a time: a link is followed even when what it names is gone (a backup made
    // through it was named by its target), a part that does not exist is kept as written,
    // and "." and ".." are taken as the system takes them, after the links before them.
    std::vector<std::string> left = parts_of(absolute);
    std::reverse(left.begin(), left.end());
    std::string resolved = "/";
    int links = 0;
    while (!left.empty()) {
        const std::string part = std::move(left.back());
        left.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            resolved.resize(std::max<std::size_t>(resolved.rfind('/'), 1));
            continue;
        }
        std::string next = resolved;
        if (next != "/") next += '/';
        next += part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) fail_with_errno(errno, path);
        } else if (S_ISLNK(st.st_mode)) {
            if (++links > 40) fail_with_errno(ELOOP, path);
            const std::string target = link_target(next, path);
            const std::vector<std::string> parts = parts_of(target);
            left.insert(left.end(), parts.rbegin(), parts.rend());
            if (!target.empty() && target.front() == '/') resolved = "/";
            continue;
        }
        resolved = next;
    }
    return resolved;
}

void make_private_folder(const std::string& folder) {
    if (folder.empty()) throw Error{error::bad_file_name};
    std::string path = folder.front() == '/' ? "" : ".";
    for (const std::string& part : parts_of(folder)) {
        path += "/" + part;
        if (::mkdir(path.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) fail_with_errno(errno, path);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) not_a_folder(path);
    }
    require_private_folder(folder);
}

bool require_private_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return false;
        // A link, to a folder or not, is refused as a link (O_DIRECTORY may say ENOTDIR).
        struct stat st {};
        const bool link = ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (e == ENOTDIR && !link) not_a_folder(folder);
        fail_with_errno(e == ENOTDIR ? ELOOP : e, folder);
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    const int e = errno;
    if (ok && st.st_uid != ::geteuid()) {
        ::close(fd);
        // Whoever owns it could read the backups, or plant one to be restored.
        throw Error{error::permission_denied, EPERM, folder,
                    "belongs to another user (uid " + std::to_string(st.st_uid) +
                        "), so nothing is written or read there; have it moved aside (mv " +
                        folder + " " + folder + ".other) and try again"};
    }
    if (ok && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        const int chmod_errno = errno;
        ::close(fd);
        fail_with_errno(chmod_errno, folder);
    }
    ::close(fd);
    if (!ok) fail_with_errno(e, folder);
    return true;
}

}  // namespace quarvel::data
