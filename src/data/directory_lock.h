// The locks of a collection folder: one writer at a time, and readers beside it that never
// see a write half done.
//
// The writer (the terminal program for its whole session, or a subcommand that changes the
// collection) holds an exclusive flock on the folder itself, as every version of the program
// has, so two writers of any version keep each other out. A writer that lets readers in
// shares a gate with them: a small file of this user's outside the collection, one per
// collection folder (named by the folder's device and inode), so nothing new appears among
// the collection's files and a read-only collection needs no write. Byte 0 of the gate is a
// read/write lock: a reader holds it shared only while it reads the collection's files into
// memory, the writer holds it exclusive while it writes. Byte 1 is held by the writer for as
// long as it holds the folder: it tells a reader that finds the folder taken that this
// writer waits for it. A folder taken without that mark (by a version that does not, or by
// another user whose gate is elsewhere) is refused to readers, as it always was.
//
// Both are open-file-description locks, so two opens in one process keep each other out as
// two processes do, and the system lets them go when the holder ends however it ends.
#pragma once

#include <memory>
#include <string>

namespace quarvel::data {

class DirectoryLock;
class WriteGate;
std::unique_ptr<DirectoryLock> lock_directory(const std::string& path,
                                              std::unique_ptr<WriteGate> gate);

// The writer's side of a gate.
class WriteGate {
  public:
    explicit WriteGate(int fd) : fd_(fd) {}
    ~WriteGate();
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    // Waits until no reader is reading, then keeps readers out until release(). Holding a
    // held gate again is nothing, so every write of a sequence may ask for it.
    void hold();
    void release() noexcept;
    bool held() const { return held_; }

  private:
    friend class DirectoryLock;
    friend std::unique_ptr<DirectoryLock> lock_directory(const std::string&,
                                                         std::unique_ptr<WriteGate>);
    int fd_;
    bool held_ = false;
};

// Opens, making it when missing, the gate of the collection folder `folder` in
// `gates_folder` (made, private to this user, when missing). Null when there is none to be
// had: no gates folder, or one that is a link or cannot be made. The writer then goes on
// alone and readers are refused beside it.
std::unique_ptr<WriteGate> open_gate(const std::string& gates_folder, const std::string& folder);

class DirectoryLock {
  public:
    DirectoryLock(int fd, std::unique_ptr<WriteGate> gate);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // The gate readers share with this writer, held from when the lock was taken; null when
    // readers are not let in.
    WriteGate* gate() const { return gate_.get(); }

  private:
    int fd_;
    std::unique_ptr<WriteGate> gate_;
};

// Null when another writer holds the directory. The lock is on the directory itself, not
// on COINMSTR, because the master file sort renames COINMSTR and start-up may delete it.
// With a gate, it waits for readers that are reading (they are quick), takes the folder,
// marks the gate and returns with the gate held.
std::unique_ptr<DirectoryLock> lock_directory(const std::string& path,
                                              std::unique_ptr<WriteGate> gate = nullptr);

class ReadLock {
  public:
    ReadLock(int folder_fd, int gate_fd) : folder_fd_(folder_fd), gate_fd_(gate_fd) {}
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

  private:
    int folder_fd_;  // -1 while a writer that lets readers in holds the folder
    int gate_fd_;    // -1 without a gate
};

// Waits while a writer that lets readers in is writing, then holds the collection folder
// `path` as it is until the ReadLock ends: when no writer holds the folder, it is held
// shared, so no writer starts before the read is done. Null when a writer that does not
// let readers in holds it. `gates_folder` as for open_gate(); empty for none.
std::unique_ptr<ReadLock> lock_for_reading(const std::string& path,
                                           const std::string& gates_folder);

}  // namespace quarvel::data
