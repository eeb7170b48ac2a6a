// The one seam every file-system call goes through, so tests can make any call fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::data {

enum class FolderState { missing, read_only, writable };
// What a name in a folder is, without following a symbolic link.
enum class FileKind { missing, regular, directory, symlink, other };

// Which file a name is: one file under two names (a hard link) has one identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Failing calls throw Error with the number for their errno.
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

    // Opens a file that is only ever added to (the printer file, the log), created with
    // `options.mode` when missing. Every write through append() lands at its end, whoever
    // else appends. The handle is a descriptor of the system: the printer writes to it and
    // closes it itself.
    struct AppendOptions {
        bool follow_link = false;  // a link is error 75 unless the user chose this path
        bool regular_only = true;  // anything but a regular file is error 75; else a
                                   // device or a FIFO with a reader is taken as it is
        unsigned mode = 0644;
        // The file and the folder it lies in must be this user's own and writable by nobody
        // else, or it is error 75: a file another user could have put there or could change
        // is left alone.
        bool own_only = false;
    };
    virtual int open_append(const std::string& path, const AppendOptions& options) = 0;
    virtual void append(int handle, const void* buffer, std::size_t size) = 0;
    // Makes the folder, with `mode`, when it is missing; an existing folder is left as it
    // is and a file or a link of that name is error 75.
    virtual void make_folder(const std::string& path, unsigned mode) = 0;
    // A file the user named as an input (the CSV of an import): a symbolic link is followed
    // and a pipe or FIFO is read as it comes, as a shell redirection would; a folder is
    // error 75. Read it with read_at from offset 0 on, in order, until it returns 0.
    virtual int open_input(const std::string& path) { return open_read(path); }
    // The identity of the name itself, a link not followed (`folder/.` gives the folder a
    // link leads to); nothing when the name is missing.
    virtual std::optional<FileIdentity> identity(const std::string& path);
    // The identity of the file an open handle reaches, whatever its name is now.
    virtual FileIdentity open_identity(int handle);
    // When the file an open handle reaches last had its bytes changed, in nanoseconds since
    // 1970 (UTC): what tells a file that may have changed since its backup from one that has
    // not without reading it.
    virtual std::int64_t modified_ns(int handle);
    // What a name leads to, a symbolic link followed as the kernel follows it: `missing`
    // for a dangling link as for a missing name, never `symlink`.
    virtual FileKind target_kind(const std::string& path);
    // Opens a character device or a FIFO to write to it in order, as a shell redirection
    // does, a link followed as the redirection follows it; whatever the name leads to that is
    // neither is error 75. A FIFO no process reads is error 68 with ENXIO, and never blocks.
    virtual int open_stream(const std::string& path);
    // Writes all of `buffer` at the current position of a handle from open_stream.
    virtual void write_stream(int handle, const void* buffer, std::size_t size);
    // Closes a handle and fails when the close reports that written data was lost.
    virtual void close_checked(int handle);
    // `path` made absolute against the current folder, "." and ".." taken out as written,
    // links not resolved: how messages show a folder.
    virtual std::string absolute_path(const std::string& path);
    // Makes a folder that must not exist yet, open to this user alone (mode 0700), for a
    // library that writes its own files by name where nobody else can plant a link.
    virtual void create_private_folder(const std::string& path);
    // Removes an empty folder.
    virtual void remove_folder(const std::string& path);
    // Makes the folder `path` (mode 0755 less the umask) in a parent that exists; a name that
    // is taken, by a folder or anything else, is error 58 and left as it is.
    virtual void create_folder(const std::string& path) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> make_posix_file_system();

// The master file, and the scratch and backup names that sit beside it while a file is
// replaced. A coin file of one of these names would be one of them. The scratch names end in
// an extension and are longer than the 8 characters a file-name field holds, so they never
// meet a coin file.
inline constexpr char master_file_name[] = "COINMSTR";
inline constexpr char coin_scratch_name[] = "COINSORT.NEW";    // a coin file being replaced
inline constexpr char master_scratch_name[] = "COINMSTR.NEW";  // the master file being replaced
// The whole master file as it was before the last sort of it.
inline constexpr char master_backup_name[] = "COINMSTR.BAK";
// An archive index being rebuilt, in its drive folder.
inline constexpr char index_scratch_name[] = "COINMSTR.TMP";
// The journal of a change of several files at once (data/collection_change.h).
inline constexpr char change_journal_name[] = "COINMSTR.JNL";
inline constexpr std::string_view reserved_names[] = {master_file_name,    coin_scratch_name,
                                                      master_scratch_name, master_backup_name,
                                                      index_scratch_name,  change_journal_name};
// The scratch files of such a change, in the collection folder and its drive folders, are
// this prefix and a number ("COINMSTR.J1"); they are reserved names too.
inline constexpr std::string_view change_scratch_prefix = "COINMSTR.J";
bool is_change_scratch_name(std::string_view name);

// A name from a data file or the keyboard is used as a coin-file name only when it is a
// plain name in its folder: not empty, no "/", no NUL, not "." or "..", and none of the
// reserved names above (a change's scratch names included) in any mix of capitals and small
// letters.
bool is_plain_name(std::string_view name);
bool is_reserved_name(std::string_view name);
// Throws Error 64 (bad file name) unless `name` is plain; the one check every function
// makes before it opens, replaces or removes a coin file named by a description.
void require_plain_name(std::string_view name);
// `folder`/`name`, or `name` alone for the current directory (an empty folder).
std::string path_in(const std::string& folder, std::string_view name);
// The folder a path lies in, "" for the current directory.
std::string folder_of(const std::string& path);
// The last part of a path: its name in that folder.
std::string name_of(const std::string& path);
// Error 53 for a missing file, 75 for a link or anything else that is not a regular file.
void require_regular_file(FileSystem& fs, const std::string& path);
// Error 75 for a link (dangling or not) or a folder of that name; a missing file is fine.
void require_no_link(FileSystem& fs, const std::string& path);
// The length of the file at `path`, opened for reading and closed again.
std::uint64_t length_of(FileSystem& fs, const std::string& path);
// The first `most` bytes of an open file, fewer where it ends sooner.
std::vector<std::uint8_t> read_up_to(FileSystem& fs, int handle, std::size_t most);

}  // namespace quarvel::data
