// The real file system: POSIX calls, errors turned into the program's failure numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "data/failure.h"
#include "data/file_system.h"

namespace quarvel::data {
namespace {

class PosixFileSystem : public FileSystem {
  public:
    int open(const std::string& path) override {
        if (path.empty()) throw Failure{error::bad_file_name};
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
        return checked_regular(fd, path);
    }
    int create_new(const std::string& path) override {
        if (path.empty()) throw Failure{error::bad_file_name};
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) fail_with_errno(errno, path);
        return fd;
    }
    int open_read(const std::string& path) override {
        if (path.empty()) throw Failure{error::bad_file_name};
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) fail_with_errno(errno, path);  // a link is ELOOP: 75
        read_only_.insert(fd);
        return checked_regular(fd, path);
    }
    std::size_t read_at(int h, std::uint64_t off, void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto* p = static_cast<char*>(buf);
        while (done < n) {
            ssize_t r = ::pread(h, p + done, n - done, static_cast<off_t>(off + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                fail_with_errno(errno);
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
                fail_with_errno(errno);
            }
            done += static_cast<std::size_t>(r);
        }
    }
    std::uint64_t length(int h) override {
        struct stat st {};
        if (::fstat(h, &st) != 0) fail_with_errno(errno);
        return static_cast<std::uint64_t>(st.st_size);
    }
    void truncate(int h, std::uint64_t len) override {
        require_writable(h);
        if (::ftruncate(h, static_cast<off_t>(len)) != 0) fail_with_errno(errno);
    }
    void flush(int h) override {
        if (::fsync(h) != 0 && errno != EINVAL) fail_with_errno(errno);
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
        if (d == nullptr) fail_with_errno(errno);
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) {
            std::string_view name = e->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(d);
        return names;
    }
    void make_folder(const std::string& path) override {
        if (::mkdir(path.c_str(), 0755) != 0) fail_with_errno(errno, path);
    }
    void remove_folder(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0) fail_with_errno(errno, path);
    }

  private:
    int checked_regular(int fd, const std::string& path) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            read_only_.erase(fd);
            ::close(fd);
            throw Failure{error::path_access, 0, path};
        }
        return fd;
    }
    void require_writable(int h) const {
        if (read_only_.count(h) != 0) throw Failure{error::permission_denied};
    }

    std::set<int> read_only_;
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() {
    return std::make_unique<PosixFileSystem>();
}

}  // namespace quarvel::data
