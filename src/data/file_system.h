// The one seam every file-system call goes through, so tests can make any call fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::data {

enum class FolderState { missing, read_only, writable };
// What a name in a folder is, without following a symbolic link.
enum class FileKind { missing, regular, directory, symlink, other };

// Failing calls throw Failure with the number for their errno.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens for reading and writing; a missing file is created empty.
    virtual int open(const std::string& path) = 0;
    // Opens an existing file for reading only; a missing file is error 53 and nothing is
    // created, so a reader can look at a folder it may not write.
    virtual int open_read(const std::string& path) = 0;
    // Returns the bytes read; fewer than asked at the end of the file.
    virtual std::size_t read_at(int handle, std::uint64_t offset, void* buffer,
                                std::size_t size) = 0;
    virtual void write_at(int handle, std::uint64_t offset, const void* buffer,
                          std::size_t size) = 0;
    virtual std::uint64_t length(int handle) = 0;
    virtual void truncate(int handle, std::uint64_t length) = 0;
    // Makes what was written durable before a rename relies on it.
    virtual void flush(int handle) = 0;
    virtual void close(int handle) noexcept = 0;
    // Replaces `to` if it exists.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual FolderState folder_state(const std::string& path) = 0;
    virtual FileKind kind(const std::string& path) = 0;
    // The names in a folder, "." and ".." left out, in no particular order.
    virtual std::vector<std::string> list_folder(const std::string& path) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> make_posix_file_system();

// Passes every call on to another file system; wrappers override only what they change.
class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
    int open(const std::string& path) override { return inner_.open(path); }
    int open_read(const std::string& path) override { return inner_.open_read(path); }
    std::size_t read_at(int h, std::uint64_t off, void* buf, std::size_t n) override {
        return inner_.read_at(h, off, buf, n);
    }
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        inner_.write_at(h, off, buf, n);
    }
    std::uint64_t length(int h) override { return inner_.length(h); }
    void truncate(int h, std::uint64_t len) override { inner_.truncate(h, len); }
    void flush(int h) override { inner_.flush(h); }
    void close(int h) noexcept override { inner_.close(h); }
    void rename(const std::string& from, const std::string& to) override {
        inner_.rename(from, to);
    }
    void remove(const std::string& path) override { inner_.remove(path); }
    bool exists(const std::string& path) override { return inner_.exists(path); }
    FolderState folder_state(const std::string& path) override { return inner_.folder_state(path); }
    FileKind kind(const std::string& path) override { return inner_.kind(path); }
    std::vector<std::string> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }

  private:
    FileSystem& inner_;
};

// Fails one chosen call (counted from 1 over every call but close) with a chosen errno;
// for fault tests.
class FaultyFileSystem : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void fail_call(long n, int errno_value) { fail_at_ = n, errno_ = errno_value, fired_ = false; }
    void disarm() { fail_at_ = -1; }
    long calls() const { return calls_; }
    void reset_count() { calls_ = 0; }
    bool fired() const { return fired_; }

    int open(const std::string& path) override { return tick(), ForwardingFileSystem::open(path); }
    int open_read(const std::string& path) override {
        return tick(), ForwardingFileSystem::open_read(path);
    }
    std::size_t read_at(int h, std::uint64_t off, void* buf, std::size_t n) override {
        return tick(), ForwardingFileSystem::read_at(h, off, buf, n);
    }
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        tick(), ForwardingFileSystem::write_at(h, off, buf, n);
    }
    std::uint64_t length(int h) override { return tick(), ForwardingFileSystem::length(h); }
    void truncate(int h, std::uint64_t len) override {
        tick(), ForwardingFileSystem::truncate(h, len);
    }
    void flush(int h) override { tick(), ForwardingFileSystem::flush(h); }
    void rename(const std::string& from, const std::string& to) override {
        tick(), ForwardingFileSystem::rename(from, to);
    }
    void remove(const std::string& path) override { tick(), ForwardingFileSystem::remove(path); }
    bool exists(const std::string& path) override {
        return tick(), ForwardingFileSystem::exists(path);
    }
    FolderState folder_state(const std::string& path) override {
        return tick(), ForwardingFileSystem::folder_state(path);
    }
    FileKind kind(const std::string& path) override {
        return tick(), ForwardingFileSystem::kind(path);
    }
    std::vector<std::string> list_folder(const std::string& path) override {
        return tick(), ForwardingFileSystem::list_folder(path);
    }

  protected:
    // Counts the call and throws when it is the chosen one.
    virtual void tick();

  private:
    long calls_ = 0;
    long fail_at_ = -1;
    int errno_ = 0;
    bool fired_ = false;
};

// The master file, and the scratch and backup names that sit beside it while a file is
// replaced. A coin file of one of these names would be one of them.
inline constexpr std::string_view master_file_name = "COINMSTR";
inline constexpr std::string_view reserved_names[] = {
    master_file_name, "COINSORT.NEW", "COINMSTR.NEW", "COINMSTR.BAK", "COINMSTR.TMP"};

// A name from a data file or the keyboard is used as a coin-file name only when it is a
// plain name in its folder: not empty, no "/", no NUL, not "." or "..", and none of the
// reserved names above.
bool is_plain_name(std::string_view name);
bool is_reserved_name(std::string_view name);
// Throws Failure 64 (bad file name) unless `name` is plain; the one check every function
// makes before it opens, replaces or removes a coin file named by a description.
void require_plain_name(std::string_view name);
// `folder`/`name`, or `name` alone for the current directory (an empty folder).
std::string path_in(const std::string& folder, std::string_view name);

}  // namespace quarvel::data
