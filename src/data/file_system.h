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
    // Creates a file that must not exist yet (a scratch file), for reading and writing.
    virtual int create_new(const std::string& path) = 0;
    // Returns the bytes read; fewer than asked at the end of the file.
    virtual std::size_t read_at(int handle, std::uint64_t offset, void* buffer,
                                std::size_t size) = 0;
    virtual void write_at(int handle, std::uint64_t offset, const void* buffer,
                          std::size_t size) = 0;
    virtual std::uint64_t length(int handle) = 0;
    virtual void truncate(int handle, std::uint64_t length) = 0;
    // Makes what was written durable before a rename relies on it.
    virtual void flush(int handle) = 0;
    // Makes the folder's entries durable: a rename, a new file or a removal in it.
    virtual void flush_folder(const std::string& path) = 0;
    virtual void close(int handle) noexcept = 0;
    // Replaces `to` if it exists.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Gives the file `existing` the second name `new_name` in the same folder, which must
    // not exist yet; no byte is copied.
    virtual void link(const std::string& existing, const std::string& new_name) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual FolderState folder_state(const std::string& path) = 0;
    virtual FileKind kind(const std::string& path) = 0;
    // The names in a folder, "." and ".." left out, in no particular order.
    virtual std::vector<std::string> list_folder(const std::string& path) = 0;
    // Makes the folder `path` (mode 0755 less the umask) in a parent that exists; a name that
    // is taken, by a folder or anything else, is error 58 and left as it is.
    virtual void make_folder(const std::string& path) = 0;
    // Removes the folder `path`, which must be empty.
    virtual void remove_folder(const std::string& path) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> make_posix_file_system();

// The master file, and the scratch and backup names that sit beside it while a file is
// replaced. A coin file of one of these names would be one of them.
inline constexpr std::string_view master_file_name = "COINMSTR";
inline constexpr std::string_view reserved_names[] = {
    master_file_name, "COINSORT.NEW", "COINMSTR.NEW", "COINMSTR.BAK", "COINMSTR.TMP"};

// A name from a data file or the keyboard is used as a coin-file name only when it is a
// plain name in its folder: not empty, no "/", no NUL, not "." or "..", and none of the
// reserved names above in any mix of capitals and small letters.
bool is_plain_name(std::string_view name);
bool is_reserved_name(std::string_view name);
// Throws Failure 64 (bad file name) unless `name` is plain; the one check every function
// makes before it opens, replaces or removes a coin file named by a description.
void require_plain_name(std::string_view name);
// `folder`/`name`, or `name` alone for the current directory (an empty folder).
std::string path_in(const std::string& folder, std::string_view name);
// The folder a path lies in, "" for the current directory.
std::string folder_of(const std::string& path);
// Error 53 for a missing file, 75 for a link or anything else that is not a regular file.
void require_regular_file(FileSystem& fs, const std::string& path);
// Error 75 for a link (dangling or not) or a folder of that name; a missing file is fine.
void require_no_link(FileSystem& fs, const std::string& path);

}  // namespace quarvel::data
