// The real file system: POSIX calls, errors turned into the program's failure numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "data/failure.h"
#include "data/file_system.h"

namespace quarvel::data {
namespace {

class PosixFileSystem : public FileSystem {
  public:
    int open(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        // A link is never followed, dangling or not: ELOOP, error 75.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
            // A read-only folder or medium still opens its existing files for the functions
            // that only read; a write to such a handle is error 70, as on a protected disk.
            const int first = errno;
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) fail_with_errno(errno == ENOENT ? first : errno, path);
            read_only_.insert(fd);
        }
        if (fd < 0) fail_with_errno(errno, path);
        return remember(checked_regular(fd, path), path);
    }
    int create_new(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) fail_with_errno(errno, path);
        return remember(fd, path);
    }
    int open_read(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) fail_with_errno(errno, path);  // a link is ELOOP: 75
        read_only_.insert(fd);
        return remember(checked_regular(fd, path), path);
    }
    std::size_t read_at(int h, std::uint64_t off, void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto* p = static_cast<char*>(buf);
        while (done < n) {
            ssize_t r = ::pread(h, p + done, n - done, static_cast<off_t>(off + done));
            // A pipe has no offsets: an input read in order is read as it comes.
            if (r < 0 && errno == ESPIPE) r = ::read(h, p + done, n - done);
            if (r < 0) {
                if (errno == EINTR) continue;
                fail_with_errno(errno, path_of(h));
            }
            if (r == 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        require_writable(h);
        std::size_t done = 0;
        const auto* p = static_cast<const char*>(buf);
        while (done < n) {
            ssize_t r = ::pwrite(h, p + done, n - done, static_cast<off_t>(off + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                fail_with_errno(errno, path_of(h));
            }
            done += static_cast<std::size_t>(r);
        }
    }
    std::uint64_t length(int h) override {
        struct stat st {};
        if (::fstat(h, &st) != 0) fail_with_errno(errno, path_of(h));
        return static_cast<std::uint64_t>(st.st_size);
    }
    void truncate(int h, std::uint64_t len) override {
        require_writable(h);
        if (::ftruncate(h, static_cast<off_t>(len)) != 0) fail_with_errno(errno, path_of(h));
    }
    void flush(int h) override {
        if (::fsync(h) != 0 && errno != EINVAL) fail_with_errno(errno, path_of(h));
    }
    void flush_folder(const std::string& path) override {
        int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fail_with_errno(errno, path);
        // Some file systems cannot flush a folder (EINVAL); they have nothing to flush.
        const int r = ::fsync(fd);
        const int e = errno;
        ::close(fd);
        if (r != 0 && e != EINVAL) fail_with_errno(e, path);
    }
    void close(int h) noexcept override {
        read_only_.erase(h);
        paths_.erase(h);
        ::close(h);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) fail_with_errno(errno, from);
    }
    void link(const std::string& existing, const std::string& new_name) override {
        if (::link(existing.c_str(), new_name.c_str()) != 0) fail_with_errno(errno, new_name);
    }
    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) fail_with_errno(errno, path);
    }
    bool exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    FolderState folder_state(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FolderState::missing;
        if (::access(path.c_str(), W_OK | X_OK) != 0) return FolderState::read_only;
        return FolderState::writable;
    }
    FileKind kind(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return FileKind::missing;
        if (S_ISREG(st.st_mode)) return FileKind::regular;
        if (S_ISDIR(st.st_mode)) return FileKind::directory;
        if (S_ISLNK(st.st_mode)) return FileKind::symlink;
        return FileKind::other;
    }
    std::vector<std::string> list_folder(const std::string& path) override {
        DIR* d = ::opendir(path.empty() ? "." : path.c_str());
        if (d == nullptr) fail_with_errno(errno, path);
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) {
            std::string_view name = e->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(d);
        return names;
    }
    int open_append(const std::string& path, const AppendOptions& options) override {
        if (path.empty()) throw Error{error::bad_file_name};
        // Without a reader a FIFO would hold the program at the open: O_NONBLOCK makes that
        // ENXIO, and is dropped once the file is open.
        const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK |
                          (options.follow_link ? 0 : O_NOFOLLOW);
        int fd = options.own_only ? open_own(path, flags, options.mode)
                                  : ::open(path.c_str(), flags, static_cast<mode_t>(options.mode));
        // ENXIO is a FIFO without a reader, or a device: not a regular file either way.
        if (fd < 0 && errno == ENXIO && options.regular_only)
            throw Error{error::path_access, ENXIO, path};
        if (fd < 0) fail_with_errno(errno, path);
        if (options.own_only) fd = checked_own(fd, path);
        if (options.regular_only) {
            fd = checked_regular(fd, path);
        } else {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                ::close(fd);
                throw Error{error::path_access, EISDIR, path};
            }
        }
        const int status = ::fcntl(fd, F_GETFL);
        if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
        paths_[fd] = path;
        return fd;
    }
    void append(int h, const void* buf, std::size_t n) override { write_all(h, buf, n); }
    void make_folder(const std::string& path, unsigned mode) override {
        if (path.empty()) throw Error{error::bad_file_name};
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return;
        const int e = errno;
        if (e != EEXIST) fail_with_errno(e, path);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Error{error::path_access, ENOTDIR, path};
    }
    int open_input(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail_with_errno(errno, path);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw Error{error::path_access, EISDIR, path};
        }
        read_only_.insert(fd);
        return fd;
    }
    std::optional<FileIdentity> identity(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.empty() ? "." : path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
            fail_with_errno(errno, path);
        }
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino)};
    }
    FileIdentity open_identity(int h) override {
        struct stat st {};
        if (::fstat(h, &st) != 0) fail_with_errno(errno, path_of(h));
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino)};
    }
    std::int64_t modified_ns(int h) override {
        struct stat st {};
        if (::fstat(h, &st) != 0) fail_with_errno(errno, path_of(h));
        return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
               static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    }
    FileKind target_kind(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return FileKind::missing;
        if (S_ISREG(st.st_mode)) return FileKind::regular;
        if (S_ISDIR(st.st_mode)) return FileKind::directory;
        return FileKind::other;
    }
    int open_stream(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        // O_NONBLOCK so that a FIFO nobody reads fails at once (ENXIO) instead of waiting
        // for a reader that may never come; no O_CREAT, so nothing new is ever made here.
        // A link is followed (/dev/stdout): what it leads to is checked once it is open.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) fail_with_errno(errno, path);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
            ::close(fd);
            throw Error{error::path_access, 0, path};
        }
        // Once open, writes wait for a slow reader as they would under a shell redirection.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int e = errno;
            ::close(fd);
            fail_with_errno(e, path);
        }
        return fd;
    }
    void write_stream(int h, const void* buf, std::size_t n) override { write_all(h, buf, n); }
    void close_checked(int h) override {
        read_only_.erase(h);
        // The descriptor is gone whatever close says; EINTR does not mean data was lost.
        if (::close(h) != 0 && errno != EINTR) fail_with_errno(errno, path_of(h));
    }
    std::string absolute_path(const std::string& path) override {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        if (ec) return path;
        std::string shown = full.lexically_normal().string();
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        return shown;
    }

    void create_private_folder(const std::string& path) override {
        if (path.empty()) throw Error{error::bad_file_name};
        if (::mkdir(path.c_str(), 0700) != 0) fail_with_errno(errno, path);
    }
    void create_folder(const std::string& path) override {
        if (::mkdir(path.c_str(), 0755) != 0) fail_with_errno(errno, path);
    }
    void remove_folder(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0) fail_with_errno(errno, path);
    }

  private:
    std::string path_of(int h) const {
        const auto at = paths_.find(h);
        return at == paths_.end() ? std::string() : at->second;
    }
    // Where the descriptor has no offsets to write at (a file opened to append, a device, a
    // pipe): the whole buffer, in order, however the system splits it.
    void write_all(int h, const void* buf, std::size_t n) {
        std::size_t done = 0;
        const auto* p = static_cast<const char*>(buf);
        while (done < n) {
            const ssize_t r = ::write(h, p + done, n - done);
            if (r < 0) {
                if (errno == EINTR) continue;
                fail_with_errno(errno, path_of(h));
            }
            done += static_cast<std::size_t>(r);
        }
    }
    // Whose a file is and who may write it, for a file that must be the user's alone.
    static bool owned_privately(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
    }
    // Opens `path` in its folder once the folder is known to be the user's alone, so nobody
    // else can have put the name there or swap it afterwards. -1 with errno set when the
    // open fails; a folder that is not the user's alone is error 75.
    static int open_own(const std::string& path, int flags, unsigned mode) {
        const std::string folder = folder_of(path);
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return -1;
        if (!owned_privately(dir)) {
            ::close(dir);
            throw Error{error::path_access, EPERM, folder};
        }
        const std::string name = name_of(path);
        const int fd = ::openat(dir, name.c_str(), flags, static_cast<mode_t>(mode));
        const int e = errno;
        ::close(dir);
        errno = e;
        return fd;
    }
    int checked_own(int fd, const std::string& path) {
        if (!owned_privately(fd)) {
            ::close(fd);
            throw Error{error::path_access, EPERM, path};
        }
        return fd;
    }
    int checked_regular(int fd, const std::string& path) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            read_only_.erase(fd);
            ::close(fd);
            throw Error{error::path_access, 0, path};
        }
        return fd;
    }
    int remember(int fd, const std::string& path) {
        paths_[fd] = path;
        return fd;
    }
    void require_writable(int h) const {
        if (read_only_.count(h) != 0) throw Error{error::permission_denied, 0, path_of(h)};
    }

    std::set<int> read_only_;
    // The path each handle was opened under, so a failed read or write names its file.
    std::map<int, std::string> paths_;
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() {
    return std::make_unique<PosixFileSystem>();
}

}  // namespace quarvel::data
