// A file system that holds the readers' gate before every call that may change a file or a
// folder, so a reader beside the terminal program never reads a write half done. The gate
// is let go by whoever knows the sequence of writes is over (the terminal program, when it
// waits for the user).
#pragma once

#include <string>

#include "data/directory_lock.h"
#include "data/forwarding_file_system.h"

namespace quarvel::data {

class GatedFileSystem : public ForwardingFileSystem {
  public:
    GatedFileSystem(FileSystem& inner, WriteGate& gate)
        : ForwardingFileSystem(inner), gate_(gate) {}

    // The calls that may change a file or a folder; the printer file and the log, opened for
    // appending, hold none of the collection and pass straight on.
    int open(const std::string& path) override;
    int create_new(const std::string& path) override;
    void write_at(int handle, std::uint64_t offset, const void* buffer, std::size_t size) override;
    void truncate(int handle, std::uint64_t length) override;
    void rename(const std::string& from, const std::string& to) override;
    void link(const std::string& existing, const std::string& new_name) override;
    void remove(const std::string& path) override;
    void make_folder(const std::string& path, unsigned mode) override;
    void create_private_folder(const std::string& path) override;
    void create_folder(const std::string& path) override;
    void remove_folder(const std::string& path) override;

  private:
    WriteGate& gate_;
};

}  // namespace quarvel::data
