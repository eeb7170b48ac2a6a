// A file system that ignores case below one folder, as a FAT stick does: every name below
// `root` is stored and looked up in capitals, so "abc" and "ABC" are one file.
#pragma once

#include <string>

#include "support/faulty_file_system.h"

namespace quarvel::data {

// Folds the path in each call overridden here, then hands it to FaultyFileSystem, which counts the
// call, may fail it, and passes it to the inner file system. Faults can therefore be injected
// under case folding too, with the same call numbers.
class CaseFoldingFileSystem : public FaultyFileSystem {
  public:
    CaseFoldingFileSystem(FileSystem& inner, std::string root)
        : FaultyFileSystem(inner), root_(std::move(root)) {}

    // The base class is named in the call on purpose: a plain open would come back to this
    // override and never end.
    int open(const std::string& p) override { return FaultyFileSystem::open(fold(p)); }
    int open_read(const std::string& p) override { return FaultyFileSystem::open_read(fold(p)); }
    int create_new(const std::string& p) override { return FaultyFileSystem::create_new(fold(p)); }
    void flush_folder(const std::string& p) override { FaultyFileSystem::flush_folder(fold(p)); }
    // Both names are folded, so renaming abc to ABC below the root reaches the inner file system
    // as one name given twice.
    void rename(const std::string& from, const std::string& to) override {
        FaultyFileSystem::rename(fold(from), fold(to));
    }
    void link(const std::string& from, const std::string& to) override {
        FaultyFileSystem::link(fold(from), fold(to));
    }
    void remove(const std::string& p) override { FaultyFileSystem::remove(fold(p)); }
    bool exists(const std::string& p) override { return FaultyFileSystem::exists(fold(p)); }
    FolderState folder_state(const std::string& p) override {
        return FaultyFileSystem::folder_state(fold(p));
    }
    FileKind kind(const std::string& p) override { return FaultyFileSystem::kind(fold(p)); }
    std::vector<std::string> list_folder(const std::string& p) override {
        return FaultyFileSystem::list_folder(fold(p));
    }
    void create_folder(const std::string& p) override { FaultyFileSystem::create_folder(fold(p)); }
    void remove_folder(const std::string& p) override { FaultyFileSystem::remove_folder(fold(p)); }

  private:
    // Returns the path unchanged when it is the root itself or does not begin with it. With root
    // /t/x, /t/x/abc.dat becomes /t/x/ABC.DAT.
    std::string fold(std::string p) const {
        if (p.size() <= root_.size() || p.compare(0, root_.size(), root_) != 0) return p;
        for (std::size_t i = root_.size(); i < p.size(); ++i) {
            // Only the letters a to z change; other bytes, such as those of accented UTF-8
            // letters, stay as they are.
            if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
        }
        return p;
    }

    std::string root_;
};

}  // namespace quarvel::data
