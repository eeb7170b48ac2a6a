// flock on the data directory, and the readers' gate beside it.
#include "data/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/private_folder.h"

namespace quarvel::data {
namespace {

constexpr off_t gate_byte = 0;    // shared by readers, exclusive while the writer writes
constexpr off_t writer_byte = 1;  // held by a writer that waits for readers

struct flock range(short type, off_t start) {
    struct flock f = {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = start;
    f.l_len = 1;
    f.l_pid = 0;  // what open-file-description locks require
    return f;
}

// Sets a lock on one byte, waiting for it when `wait`. A signal that interrupts the wait is
// handled where the program polls for events; the wait goes on.
bool set_lock(int fd, short type, off_t start, bool wait) {
    struct flock f = range(type, start);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &f) == 0) return true;
        if (errno == EINTR) continue;
        if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
        fail_with_errno(errno, "the lock of the collection folder");
    }
}

// Whether another open of the gate holds `start` in any way.
bool held_elsewhere(int fd, off_t start) {
    struct flock f = range(F_WRLCK, start);
    if (::fcntl(fd, F_OFD_GETLK, &f) != 0) return false;
    return f.l_type != F_UNLCK;
}

int open_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_with_errno(errno, path);
    return fd;
}

// The gate file of the folder open as `folder_fd`, or -1.
int open_gate_file(const std::string& gates_folder, int folder_fd) {
    if (gates_folder.empty()) return -1;
    struct stat st = {};
    if (::fstat(folder_fd, &st) != 0) return -1;
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    try {
        make_private_folder(gates_folder);
    } catch (const Error&) {
        return -1;
    }
    // Not a link, not a FIFO that would block the open, only a regular file.
    const int fd = ::open(path_in(gates_folder, name).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

WriteGate::~WriteGate() {
    ::close(fd_);
}

void WriteGate::hold() {
    if (held_) return;
    set_lock(fd_, F_WRLCK, gate_byte, true);
    held_ = true;
}

void WriteGate::release() noexcept {
    if (!held_) return;
    struct flock f = range(F_UNLCK, gate_byte);
    ::fcntl(fd_, F_OFD_SETLK, &f);
    held_ = false;
}

std::unique_ptr<WriteGate> open_gate(const std::string& gates_folder, const std::string& folder) {
    const int folder_fd = open_folder(folder);
    const int fd = open_gate_file(gates_folder, folder_fd);
    ::close(folder_fd);
    if (fd < 0) return nullptr;
    return std::make_unique<WriteGate>(fd);
}

DirectoryLock::DirectoryLock(int fd, std::unique_ptr<WriteGate> gate)
    : fd_(fd), gate_(std::move(gate)) {}

DirectoryLock::~DirectoryLock() {
    // The folder first: a reader that still sees the mark then finds the folder free.
    ::close(fd_);
    if (gate_) {
        struct flock f = range(F_UNLCK, writer_byte);
        ::fcntl(gate_->fd_, F_OFD_SETLK, &f);
    }
}

std::unique_ptr<DirectoryLock> lock_directory(const std::string& path,
                                              std::unique_ptr<WriteGate> gate) {
    const int fd = open_folder(path);
    try {
        // Readers at work finish first, and none sees the folder taken before it is marked.
        if (gate) gate->hold();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        if (gate) set_lock(gate->fd_, F_RDLCK, writer_byte, false);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return std::make_unique<DirectoryLock>(fd, std::move(gate));
}

ReadLock::~ReadLock() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
    if (gate_fd_ >= 0) ::close(gate_fd_);
}

std::unique_ptr<ReadLock> lock_for_reading(const std::string& path,
                                           const std::string& gates_folder) {
    int folder_fd = open_folder(path);
    const int gate_fd = open_gate_file(gates_folder, folder_fd);
    try {
        if (gate_fd >= 0) set_lock(gate_fd, F_RDLCK, gate_byte, true);
    } catch (...) {
        ::close(folder_fd);
        ::close(gate_fd);
        throw;
    }
    if (::flock(folder_fd, LOCK_SH | LOCK_NB) == 0) {
        return std::make_unique<ReadLock>(folder_fd, gate_fd);
    }
    ::close(folder_fd);
    if (gate_fd >= 0 && held_elsewhere(gate_fd, writer_byte)) {
        return std::make_unique<ReadLock>(-1, gate_fd);
    }
    if (gate_fd >= 0) ::close(gate_fd);
    return nullptr;
}

}  // namespace quarvel::data
