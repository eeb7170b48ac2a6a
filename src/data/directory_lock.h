// One program at a time on a data directory: an advisory lock held for the whole run.
#pragma once

#include <memory>
#include <string>

namespace quarvel::data {

class DirectoryLock {
  public:
    explicit DirectoryLock(int fd) : fd_(fd) {}
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    int fd_;
};

// Null when another program holds the directory. The lock is on the directory itself, not
// on COINMSTR, because the master file sort renames COINMSTR and start-up may delete it.
std::unique_ptr<DirectoryLock> lock_directory(const std::string& path);

}  // namespace quarvel::data
