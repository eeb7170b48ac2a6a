// flock on the data directory.
#include "data/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "data/failure.h"

namespace quarvel::data {

// Holds an exclusive flock for as long as the object keeps its descriptor open; closing it here
// ends the lock.
DirectoryLock::~DirectoryLock() {
    ::close(fd_);
}

std::unique_ptr<DirectoryLock> lock_directory(const std::string& path) {
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, and the lock
    // with it.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_with_errno(errno, path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DirectoryLock>(fd);
}

}  // namespace quarvel::data
