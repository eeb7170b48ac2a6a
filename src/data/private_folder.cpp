// Real paths and owner-only folders through POSIX calls.
#include "data/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string real_path(const std::string& path) {
    if (path.empty()) throw Failure{error::bad_file_name};
    // Anchoring a relative path here means the loops below deal with absolute paths alone.
    const std::string absolute = path.front() == '/' ? path : current_folder() + "/" + path;
    // The longest part that exists is resolved by the system; the rest is kept as written,
    // with "." and ".." taken lexically.
    const std::vector<std::string> parts = parts_of(absolute);
    std::size_t known = parts.size();
    std::string resolved;
    // Drops one part per round until realpath succeeds. With only /data present,
    // "/data/old/../new" falls from 4 known parts to 1; then "old" is added, ".." takes it off
    // again, and the result is "/data/new".
    for (;;) {
        std::string prefix = "/";
        for (std::size_t i = 0; i < known; ++i) prefix += (i ? "/" : "") + parts[i];
        char buf[PATH_MAX];
        if (::realpath(prefix.c_str(), buf) != nullptr) {
            resolved = buf;
            break;
        }
        if (errno != ENOENT && errno != ENOTDIR) fail_with_errno(errno, path);
        if (known == 0) fail_with_errno(errno, path);
        --known;
    }
    for (std::size_t i = known; i < parts.size(); ++i) {
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            const std::size_t slash = resolved.rfind('/');
            // The root keeps its slash, so ".." at "/" stays at "/".
            resolved.resize(slash == 0 ? 1 : slash);
            continue;
        }
        if (resolved.back() != '/') resolved += '/';
        resolved += parts[i];
    }
    return resolved;
}

void make_private_folder(const std::string& folder) {
    if (folder.empty()) throw Failure{error::bad_file_name};
    // Gives "./a", then "./a/b" for "a/b", and "/a" first for "/a/b".
    std::string path = folder.front() == '/' ? "" : ".";
    for (const std::string& part : parts_of(folder)) {
        path += "/" + part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail_with_errno(errno, path);
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        fail_with_errno(e == ELOOP || e == ENOTDIR ? ELOOP : e, folder);
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    // Saved at once because close may overwrite errno.
    const int e = errno;
    // Mode 0755 has bits 055 in common with 077 and is narrowed; 0700 has none and is left alone.
    // Working on the descriptor keeps the test and the change on the same folder.
    if (ok && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) != 0) {
        const int chmod_errno = errno;
        ::close(fd);
        fail_with_errno(chmod_errno, folder);
    }
    ::close(fd);
    if (!ok) fail_with_errno(e, folder);
}

}  // namespace quarvel::data
