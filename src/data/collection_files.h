// The files a collection is made of, so that a file named for other work (the printer file,
// an output of a command) is never one of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_system.h"

namespace quarvel::data {

// The collection folder, the master file, the scratch, journal and backup names beside it,
// every coin file a description names, and the drive folders with what they hold, as they
// are when this is made. Compared by identity, so another spelling, a link or a second name
// of one of them is caught, and for a name not made yet by its folder's identity and its name
// (capitals and small letters alike).
class CollectionFiles {
  public:
    // `dir` is the collection folder ("" for the current one); `drive_folders` the folders
    // that stand for the drives, as the program opens them. A master file that cannot be
    // read throws its Error: without it nobody can say which names are coin files.
    CollectionFiles(FileSystem& fs, const std::string& dir,
                    const std::vector<std::string>& drive_folders);

    // What the name `path` (trailing slashes aside) is, or would be once made, to the
    // collection; nothing when it is none of its files.
    std::optional<std::string> use_of(const std::string& path) const;
    // What the file of identity `id` is to the collection.
    std::optional<std::string> use_of(const FileIdentity& id) const;

    // Counts the file or name `path` among them as `use`, unless it is one already: for a
    // file the program keeps beside the collection (the printer file and its log), which a
    // command's output must not write over either.
    void add(const std::string& path, const std::string& use);

  private:
    void add_drive(const std::string& drive);

    FileSystem& fs_;
    std::map<FileIdentity, std::string> files_;
    std::map<std::pair<FileIdentity, std::string>, std::string> names_;
    std::map<FileIdentity, std::string> drives_;
    std::optional<FileIdentity> collection_folder_;
};

}  // namespace quarvel::data
