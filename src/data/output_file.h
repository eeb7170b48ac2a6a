// Where a command's results go: standard output, a device or FIFO written straight through,
// or a file that appears at its name only when whole. Every way goes through the file-system
// seam, and none of them writes over a file of the collection being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "data/file_system.h"
#include "data/settings.h"

namespace quarvel::data {

// What an output is checked against and written through: the seam, the stream that "" and
// "-" name, and the collection (its folder, and the settings that place its drive folders
// and printer file) whose files no output writes over.
struct OutputPlace {
    FileSystem& fs;
    std::ostream& standard_output;
    std::string collection;
    Settings settings;
};

// Throws an Error with exit status 73 naming `path` when it is a file or folder the
// collection uses: the master file, a file a description names, the scratch and backup names
// of this layer, the printer file and its log, the drive folders and what they hold
// (CollectionFiles). Compared by identity, so another spelling or a second name of one of
// them is caught, and for a name not made yet by its folder's identity and its name.
void refuse_collection_file(const OutputPlace& place, const std::string& path);

// Where an -o name sends what is written: standard output ("" and "-"), a character device
// or a FIFO written straight through (also through a link, as a shell redirection follows
// it), or a file that appears at the name when whole (a regular file, a missing name, or a
// link to either, which is replaced and what it led to left alone).
enum class OutputTarget { standard, stream, file };
// The one check every writer of every format makes before it makes anything: a file of the
// collection is refused (refuse_collection_file, 73), and so is a folder or a link to one
// (74). A writer that adds a format goes through Output or ScratchFile, which make it.
OutputTarget check_output(const OutputPlace& place, const std::string& path);

// What a command gathers of its rows before each write: enough that a write costs little
// beside making the rows, little enough that memory stays flat whatever the collection's size.
inline constexpr std::size_t output_buffer_size = 1 << 20;

// Every failure below is an Error with exit status 74 naming the output as the user gave it
// (never a scratch file standing in for it).
class Output {
  public:
    // "" and "-" write to the place's standard output. A character device or a FIFO is
    // written straight through; anything else gets a fresh scratch file beside `path` that
    // finish() puts in place. A folder, a FIFO nobody reads and a file of the collection are
    // refused at once.
    Output(const OutputPlace& place, const std::string& path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view chunk);
    // For callers that format with <<; what goes in reaches write() in order. Unless the
    // output is standard output, a failed write is reported by finish().
    std::ostream& stream();
    // Everything written is where it belongs: standard output flushed, a device closed, or
    // the scratch file flushed, renamed to its name and the folder flushed. The scratch file
    // is removed when that fails.
    void finish();

  private:
    enum class Mode { standard, stream, scratch };
    class Buffer;

    void fail(const std::string& reason);
    void discard() noexcept;

    FileSystem& fs_;
    std::ostream& standard_output_;
    std::string path_, scratch_;
    Mode mode_ = Mode::standard;
    int handle_ = -1;
    std::uint64_t offset_ = 0;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    std::string error_;  // the first failure, reported again by every later call
};

// A fresh scratch file beside `path` for a library that opens its output by name (a database,
// a workbook). The seam makes it empty (O_EXCL, no link followed) and closes it; the library
// then opens name() and closes it when done; put_in_place() flushes it, renames it to `path`
// and flushes the folder. Until then the scratch file is removed when this object goes, so a
// failure leaves nothing behind. Refuses, as Output does, a folder and a file of the
// collection; an existing `path` that is not a regular file or a link is refused too (74),
// since such a library cannot write straight through.
//
// Between the seam's close and the library's open someone who may write in that folder could
// put a link at name(). A library that can refuse links (SQLite with SQLITE_OPEN_NOFOLLOW)
// takes the file beside; one that cannot takes Where::private_folder: the file then lies in a
// fresh folder of mode 0700 beside `path` (folder(), also the place for the library's own
// temporary files), which nobody else can enter, and the folder goes with whatever is left in
// it once the file is in place or given up.
class ScratchFile {
  public:
    enum class Where { beside, private_folder };
    ScratchFile(const OutputPlace& place, const std::string& path, Where where = Where::beside);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& name() const { return scratch_; }
    // The private folder, empty for Where::beside.
    const std::string& folder() const { return folder_; }
    void put_in_place();

  private:
    void remove_folder() noexcept;

    FileSystem& fs_;
    std::string path_, folder_, scratch_;
    bool placed_ = false;
};

// Moves the finished `scratch` to `path` so that a crash or a power cut leaves the old output
// or the whole new one, never a short one: flushed, renamed, its folder flushed. Throws an
// Error with exit status 74 naming `path` and the reason.
void put_in_place(FileSystem& fs, const std::string& scratch, const std::string& path);

// Creates a scratch file beside `path` fresh (fresh_scratch_name: never an existing file,
// never through a link), trying another name when one is taken; returns its name and an open
// handle. Throws an Error with exit status 74 naming `path`.
std::pair<std::string, int> create_scratch(FileSystem& fs, const std::string& path);

}  // namespace quarvel::data
