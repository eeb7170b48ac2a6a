// Two file-system wrappers for the durability proofs: one logs the calls that decide what
// survives a crash (flushes, renames, removals, creates), the other simulates a power cut.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"

namespace quarvel::testing {

// Logs "flush NAME", "flush-folder FOLDER", "rename FROM TO", "link FROM TO", "remove NAME",
// "create NAME" (a scratch file made fresh) and "write NAME" (the first write to a handle after it
// was opened or flushed), NAME being the path the file was opened under.
class CallLog : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::vector<std::string> calls;

    int open(const std::string& p) override;
    int open_read(const std::string& p) override;
    int create_new(const std::string& p) override;
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override;
    void truncate(int h, std::uint64_t len) override;
    void flush(int h) override;
    void flush_folder(const std::string& p) override;
    void close(int h) noexcept override;
    void close_checked(int h) override;
    void rename(const std::string& from, const std::string& to) override;
    void link(const std::string& existing, const std::string& new_name) override;
    void remove(const std::string& p) override;

    // The position of the first entry equal to `call`, or -1.
    long find(const std::string& call) const;

  private:
    std::map<int, std::string> names_;
    std::map<int, bool> dirty_;
};

// Thrown at the call where the power goes.
struct PowerCut {};

// Keeps, beside the real files of the folders it watches, what a power cut would leave:
// per file the bytes last flushed and the writes since; per folder the entries last flushed
// and the creates, renames and removals since. Every call that changes the disk (open that
// creates, create, write, truncate, flush, folder flush, rename, link, remove) is a cut point; at
// the chosen one the call is not made and PowerCut is thrown. `restore` then rewrites the
// folders as the chosen loss leaves them. A flush makes the file's bytes as they are on disk
// durable, so what a library wrote by itself into a file the seam made survives it too.
class PowerCutFileSystem : public data::ForwardingFileSystem {
  public:
    // `folders`: the data folder ("") and the drive folders, relative to the current one.
    PowerCutFileSystem(data::FileSystem& inner, std::vector<std::string> folders);

    // Cut at change-call n (from 1); 0 never.
    void cut_at(long n) { cut_at_ = n; }
    long changes() const { return changes_; }

    // What is lost of the unflushed work, per file and per folder.
    enum class Loss {
        everything,    // only what was flushed survives
        keep_data,     // file contents as written, folder changes lost
        keep_folders,  // folder changes as made, unflushed writes lost
        torn,          // the first half of each list of changes, the next write torn
        nothing,       // all written (what a killed process leaves)
    };
    static constexpr Loss losses[] = {Loss::everything, Loss::keep_data, Loss::keep_folders,
                                      Loss::torn, Loss::nothing};
    // Rewrites the watched folders as they would be after the power came back.
    void restore(Loss loss);

    int open(const std::string& p) override;
    int open_read(const std::string& p) override;
    int create_new(const std::string& p) override;
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override;
    void truncate(int h, std::uint64_t len) override;
    void flush(int h) override;
    void flush_folder(const std::string& p) override;
    void close(int h) noexcept override;
    void close_checked(int h) override;
    void rename(const std::string& from, const std::string& to) override;
    void link(const std::string& existing, const std::string& new_name) override;
    void remove(const std::string& p) override;

  private:
    struct Change {
        bool truncate = false;
        std::uint64_t offset = 0;  // the length for a truncate
        std::string bytes;
    };
    struct Inode {
        std::string durable;
        std::vector<Change> pending;
    };
    struct FolderOp {
        enum Kind { link, unlink, rename } kind;
        std::string name;
        std::string to;  // a rename's new name
        int inode = 0;
    };
    struct Folder {
        std::map<std::string, int> durable;
        std::map<std::string, int> current;
        std::vector<FolderOp> pending;
    };

    void change();  // counts a change call and cuts the power at the chosen one
    Folder& folder(const std::string& path);
    std::string base(const std::string& path) const;
    int inode_for_open(const std::string& path, bool create);

    std::vector<std::string> watched_;
    std::map<std::string, Folder> folders_;
    std::map<int, Inode> inodes_;
    std::map<int, int> handles_;  // handle -> inode
    int next_inode_ = 1;
    long changes_ = 0;
    long cut_at_ = 0;
};

}  // namespace quarvel::testing
