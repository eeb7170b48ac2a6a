// A file system for tests that fails a chosen call.
#pragma once

#include "data/forwarding_file_system.h"

namespace quarvel::data {

// Fails one chosen call (counted from 1 over every call but close) with a chosen errno;
// for fault tests.
class FaultyFileSystem : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // n is compared with the running count, which this does not reset. After reset_count() and
    // fail_call(3, e), two calls pass, the third throws and the fourth passes again. Without the
    // reset, a count already at 3 or more would never meet the chosen number.
    void fail_call(long n, int errno_value) { fail_at_ = n, errno_ = errno_value, fired_ = false; }
    // The count goes up from 0 and so never equals -1. fired() keeps its answer, so a test can
    // disarm first and ask afterwards.
    void disarm() { fail_at_ = -1; }
    // A test can run an operation once unharmed, read the count, and then fail each call from 1 to
    // that number in turn.
    long calls() const { return calls_; }
    void reset_count() { calls_ = 0; }
    // Tells whether the chosen call was reached at all; an operation that makes fewer calls than n
    // finishes without meeting the fault.
    bool fired() const { return fired_; }

    int open(const std::string& path) override { return tick(), ForwardingFileSystem::open(path); }
    int open_read(const std::string& path) override {
        return tick(), ForwardingFileSystem::open_read(path);
    }
    int create_new(const std::string& path) override {
        return tick(), ForwardingFileSystem::create_new(path);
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
    void flush_folder(const std::string& path) override {
        tick(), ForwardingFileSystem::flush_folder(path);
    }
    void rename(const std::string& from, const std::string& to) override {
        tick(), ForwardingFileSystem::rename(from, to);
    }
    void link(const std::string& existing, const std::string& new_name) override {
        tick(), ForwardingFileSystem::link(existing, new_name);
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
    int open_append(const std::string& path, const AppendOptions& options) override {
        return tick(), ForwardingFileSystem::open_append(path, options);
    }
    void append(int h, const void* buf, std::size_t n) override {
        tick(), ForwardingFileSystem::append(h, buf, n);
    }
    void make_folder(const std::string& path, unsigned mode) override {
        tick(), ForwardingFileSystem::make_folder(path, mode);
    }
    int open_input(const std::string& path) override {
        return tick(), ForwardingFileSystem::open_input(path);
    }
    std::optional<FileIdentity> identity(const std::string& path) override {
        return tick(), ForwardingFileSystem::identity(path);
    }
    FileIdentity open_identity(int h) override {
        return tick(), ForwardingFileSystem::open_identity(h);
    }
    std::int64_t modified_ns(int h) override {
        return tick(), ForwardingFileSystem::modified_ns(h);
    }
    FileKind target_kind(const std::string& path) override {
        return tick(), ForwardingFileSystem::target_kind(path);
    }
    int open_stream(const std::string& path) override {
        return tick(), ForwardingFileSystem::open_stream(path);
    }
    void write_stream(int h, const void* buf, std::size_t n) override {
        tick(), ForwardingFileSystem::write_stream(h, buf, n);
    }
    void close_checked(int h) override { tick(), ForwardingFileSystem::close_checked(h); }
    void create_private_folder(const std::string& path) override {
        tick(), ForwardingFileSystem::create_private_folder(path);
    }
    void create_folder(const std::string& path) override {
        tick(), ForwardingFileSystem::create_folder(path);
    }
    void remove_folder(const std::string& path) override {
        tick(), ForwardingFileSystem::remove_folder(path);
    }

  protected:
    // Counts the call and throws when it is the chosen one.
    virtual void tick();

  private:
    // Raised before it is compared, so the first call is number 1. close and absolute_path are
    // passed on without adding to it.
    long calls_ = 0;
    long fail_at_ = -1;
    int errno_ = 0;
    // Set just before the failure is thrown, and cleared only by arming the next one with
    // fail_call.
    bool fired_ = false;
};

}  // namespace quarvel::data
