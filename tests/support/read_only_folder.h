// A folder made read-only for the rest of a test, as a CD, a write-protected stick or a
// snapshot would be.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace quarvel::testing {

// A read-only bind mount where the run may make one, else the write permissions taken
// away, which binds every user but root. `made` is false when neither holds (root without
// mounts), and then the folder is as it was. The folder is the current one afterwards.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path d);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool made = false;

  private:
    void set_writable(bool on);

    std::filesystem::path dir_;
    bool mounted_ = false;
};

// Every file under a folder, by its path there, and its bytes.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& d);

}  // namespace quarvel::testing
