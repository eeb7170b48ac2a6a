// A file system that passes every call on and remembers whether any of them may have changed
// a file or a folder: what decides whether a session leaves a backup behind.
#pragma once

#include <string>

#include "data/file_system.h"

namespace quarvel::data {

class ChangeTrackingFileSystem : public FileSystem {
  public:
    explicit ChangeTrackingFileSystem(FileSystem& inner) : inner_(inner) {}

    // True once a write, a truncation, a new file, a rename, a link or a removal was tried.
    bool changed() const { return changed_; }

    int open(const std::string& path) override;
    int open_read(const std::string& path) override { return inner_.open_read(path); }
    int create_new(const std::string& path) override;
    std::size_t read_at(int handle, std::uint64_t offset, void* buffer, std::size_t size) override {
        return inner_.read_at(handle, offset, buffer, size);
    }
    void write_at(int handle, std::uint64_t offset, const void* buffer, std::size_t size) override;
    std::uint64_t length(int handle) override { return inner_.length(handle); }
    void truncate(int handle, std::uint64_t length) override;
    void flush(int handle) override { inner_.flush(handle); }
    void flush_folder(const std::string& path) override { inner_.flush_folder(path); }
    void close(int handle) noexcept override { inner_.close(handle); }
    void rename(const std::string& from, const std::string& to) override;
    void link(const std::string& existing, const std::string& new_name) override;
    void remove(const std::string& path) override;
    bool exists(const std::string& path) override { return inner_.exists(path); }
    FolderState folder_state(const std::string& path) override { return inner_.folder_state(path); }
    FileKind kind(const std::string& path) override { return inner_.kind(path); }
    std::vector<std::string> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }
    // The printer file and the log are only ever added to and hold none of the collection.
    int open_append(const std::string& path, const AppendOptions& options) override {
        return inner_.open_append(path, options);
    }
    void append(int handle, const void* buffer, std::size_t size) override {
        inner_.append(handle, buffer, size);
    }
    void make_folder(const std::string& path, unsigned mode) override {
        inner_.make_folder(path, mode);
    }
    int open_input(const std::string& path) override { return inner_.open_input(path); }
    std::optional<FileIdentity> identity(const std::string& path) override {
        return inner_.identity(path);
    }
    FileIdentity open_identity(int handle) override { return inner_.open_identity(handle); }
    std::int64_t modified_ns(int handle) override { return inner_.modified_ns(handle); }
    FileKind target_kind(const std::string& path) override { return inner_.target_kind(path); }
    int open_stream(const std::string& path) override { return inner_.open_stream(path); }
    void write_stream(int handle, const void* buffer, std::size_t size) override {
        inner_.write_stream(handle, buffer, size);
    }
    void close_checked(int handle) override { inner_.close_checked(handle); }
    std::string absolute_path(const std::string& path) override {
        return inner_.absolute_path(path);
    }
    void create_private_folder(const std::string& path) override;
    void create_folder(const std::string& path) override;
    void remove_folder(const std::string& path) override;

  private:
    FileSystem& inner_;
    bool changed_ = false;
};

}  // namespace quarvel::data
