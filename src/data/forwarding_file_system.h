// A file system that passes every call on to another: the base of the wrappers that watch or
// hold up some of the calls (the readers' gate, the tracking of a session's changes, the
// tests' fault injection), each overriding only what it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/file_system.h"

namespace quarvel::data {

// Passes every call on to another file system; wrappers override only what they change.
class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
    int open(const std::string& path) override { return inner_.open(path); }
    int open_read(const std::string& path) override { return inner_.open_read(path); }
    int create_new(const std::string& path) override { return inner_.create_new(path); }
    std::size_t read_at(int h, std::uint64_t off, void* buf, std::size_t n) override {
        return inner_.read_at(h, off, buf, n);
    }
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        inner_.write_at(h, off, buf, n);
    }
    std::uint64_t length(int h) override { return inner_.length(h); }
    void truncate(int h, std::uint64_t len) override { inner_.truncate(h, len); }
    void flush(int h) override { inner_.flush(h); }
    void flush_folder(const std::string& path) override { inner_.flush_folder(path); }
    void close(int h) noexcept override { inner_.close(h); }
    void rename(const std::string& from, const std::string& to) override {
        inner_.rename(from, to);
    }
    void link(const std::string& existing, const std::string& new_name) override {
        inner_.link(existing, new_name);
    }
    void remove(const std::string& path) override { inner_.remove(path); }
    bool exists(const std::string& path) override { return inner_.exists(path); }
    FolderState folder_state(const std::string& path) override { return inner_.folder_state(path); }
    FileKind kind(const std::string& path) override { return inner_.kind(path); }
    std::vector<std::string> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }
    int open_append(const std::string& path, const AppendOptions& options) override {
        return inner_.open_append(path, options);
    }
    void append(int h, const void* buf, std::size_t n) override { inner_.append(h, buf, n); }
    void make_folder(const std::string& path, unsigned mode) override {
        inner_.make_folder(path, mode);
    }
    int open_input(const std::string& path) override { return inner_.open_input(path); }
    std::optional<FileIdentity> identity(const std::string& path) override {
        return inner_.identity(path);
    }
    FileIdentity open_identity(int h) override { return inner_.open_identity(h); }
    std::int64_t modified_ns(int h) override { return inner_.modified_ns(h); }
    FileKind target_kind(const std::string& path) override { return inner_.target_kind(path); }
    int open_stream(const std::string& path) override { return inner_.open_stream(path); }
    void write_stream(int h, const void* buf, std::size_t n) override {
        inner_.write_stream(h, buf, n);
    }
    void close_checked(int h) override { inner_.close_checked(h); }
    std::string absolute_path(const std::string& path) override {
        return inner_.absolute_path(path);
    }
    void create_private_folder(const std::string& path) override {
        inner_.create_private_folder(path);
    }
    void create_folder(const std::string& path) override { inner_.create_folder(path); }
    void remove_folder(const std::string& path) override { inner_.remove_folder(path); }

  protected:
    FileSystem& inner() const { return inner_; }

  private:
    FileSystem& inner_;
};

}  // namespace quarvel::data
