// A file system that passes every call on and remembers whether any of them may have changed
// a file or a folder: what decides whether a session leaves a backup behind.
#pragma once

#include <string>

#include "data/forwarding_file_system.h"

namespace quarvel::data {

class ChangeTrackingFileSystem : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    // True once a write, a truncation, a new file, a rename, a link or a removal was tried.
    bool changed() const { return changed_; }

    // The calls that may change a file or a folder; the printer file and the log are only
    // ever added to, hold none of the collection, and pass straight on.
    int open(const std::string& path) override;
    int create_new(const std::string& path) override;
    void write_at(int handle, std::uint64_t offset, const void* buffer, std::size_t size) override;
    void truncate(int handle, std::uint64_t length) override;
    void rename(const std::string& from, const std::string& to) override;
    void link(const std::string& existing, const std::string& new_name) override;
    void remove(const std::string& path) override;
    void create_private_folder(const std::string& path) override;
    void create_folder(const std::string& path) override;
    void remove_folder(const std::string& path) override;

  private:
    bool changed_ = false;
};

}  // namespace quarvel::data
