// A change of several files of one collection made all at once: a crash, a kill, a failing
// call or a power cut at any point leaves the collection as it was before or as it is after,
// and recover_change() (run by the next writer before it reads anything) finishes or takes
// back what was begun.
//
// How: a journal, COINMSTR.JNL in the collection folder, goes through three states.
//   1. Begun: the journal lists every step (scratch file -> target, or a removal), sealed with
//      a CRC-32 of its own, and is flushed with its folder before any scratch file exists.
//   2. Every new content is written beside its target under a scratch name of its own
//      (COINMSTR.J1, COINMSTR.J2, ... in the target's folder, made fresh with O_EXCL), flushed,
//      and the folders that hold them are flushed.
//   3. Committed: "commit" is added after the seal and flushed. Only then are the scratch
//      files renamed over their targets and the removals made, the folders flushed, and the
//      journal removed.
// Writing the step list before the scratch files (rather than after them) means no crash
// ever leaves a scratch file that no journal names: a journal that is missing means nothing
// was begun, a torn one (its seal does not check) means no scratch file was made yet, a begun
// one names exactly the scratch files to remove, and a committed one names the steps to redo.
// Every step can be redone: a scratch file that is gone was renamed already, a removed file
// is gone already, so a redo after a second crash is safe.
//
// The steps run in three rounds, each ending with a flush of the folders it touched, so that
// at every moment each count in an index (the master file, a drive's COINMSTR.NDX) is at or
// below what the file it names holds: first the files whose new content holds at least the
// records the old index counts for them (and new files), then the indexes, then the files
// that shrink below the old count and the removals. "Coin files first, master last" alone
// would leave the old master counting records a shrunk file no longer holds.
//
// The journal is outside input when it is read: every name in it must be the master file or
// a plain coin-file name in the collection folder, or a plain name in its drive folder A or
// B (a real folder, never a link), every scratch name one of the scratch names above in its
// target's folder, and every scratch file a regular file or missing. A journal that fails a
// check is reported (Error 75) and nothing is touched. Its format, one line each:
//   QUARVEL CHANGE 1
//   put ROUND SCRATCH TARGET     (ROUND 1 to 3, never going back)
//   remove ROUND TARGET
//   end CRC                      (eight capital hex digits over every byte before this line)
//   commit                       (once the change is made)
// where a name is written with every byte outside '!'..'~', and '\', as \xHH.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"

namespace quarvel::data {

class CollectionChange {
  public:
    // `dir`: the collection folder ("" for the current one).
    CollectionChange(FileSystem& fs, std::string dir);

    // Makes `name` hold exactly `bytes` ("COINMSTR", a coin file's name, or "A/NAME" or
    // "B/NAME" in a drive folder that lies in the collection folder; a missing drive folder is
    // made). A name that is none of these is Error 64; one named twice (capitals and small
    // letters alike) is Error 5.
    void put(std::string_view name, std::vector<std::uint8_t> bytes);
    // Removes `name` (a missing file is no step). The master file cannot be removed (64).
    void remove(std::string_view name);

    // Makes every change or none. It first finishes or takes back an earlier change that was
    // cut short (recover_change). A target that is a link or not a regular file is Error 75,
    // before anything is written. When it throws, pending() says which way the collection
    // goes: false, it is as before; true, the change was recorded as made and the next
    // recover_change() finishes it. A drive folder made for the change and left empty by a
    // crash stays: an empty drive folder holds no file of the collection.
    void commit();
    bool pending() const { return pending_; }

  private:
    struct Put {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };

    void add_name(std::string_view name);

    FileSystem& fs_;
    std::string dir_;
    std::vector<Put> puts_;
    std::vector<std::string> removes_;
    std::vector<std::string> folded_names_;
    bool used_ = false;
    bool pending_ = false;
};

enum class Recovery {
    nothing,      // no journal
    rolled_back,  // a change that had not been committed was taken back
    finished,     // a committed change was made whole
};

// What the next writer runs before it reads the collection: finishes a committed change,
// takes back one that was not, or does nothing (one call) when there is no journal. A journal
// that fails its checks is Error 75 naming it, and nothing is touched.
Recovery recover_change(FileSystem& fs, const std::string& dir);

// What recover_change would find, without changing anything (for the collection check).
struct JournalState {
    enum class Kind { none, torn, begun, committed, refused } kind = Kind::none;
    std::string reason;  // why a refused journal is refused
};
JournalState inspect_change_journal(FileSystem& fs, const std::string& dir);

// A journal's text: the first line, the step lines of `steps` (each ended by a newline) and
// the seal. Tests write hostile journals with it.
std::string sealed_journal(std::string_view steps);
inline constexpr std::string_view journal_commit_mark = "commit\n";

}  // namespace quarvel::data
