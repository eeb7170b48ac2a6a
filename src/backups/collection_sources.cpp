// A coin file of an odd kind is left out with a note rather than stopping the backup: the
// functions refuse it too (error 75), and the rest of the collection is worth keeping.
#include "backups/collection_sources.h"

#include <algorithm>
#include <set>

#include "backups/manifest.h"
#include "collection/master_file.h"
#include "data/drive_folders.h"
#include "rules/counted.h"

namespace quarvel::backups {
namespace {

// Whether `path` is one of the files already taken (a coin file called A where drive
// folder A would be), whichever way it is named.
bool is_source(data::FileSystem& fs, const std::string& path,
               const std::vector<SourceFile>& sources) {
    const std::optional<data::FileIdentity> id = fs.identity(path);
    return id && std::any_of(sources.begin(), sources.end(),
                             [&](const SourceFile& s) { return fs.identity(s.path) == id; });
}

// The regular files with plain names of the drive folder `setting` stands for; the rule of
// data/drive_folders.h decides whether a link is followed.
void take_drive_folder(const Job& job, const std::string& setting, const std::string& label,
                       std::vector<SourceFile>& sources) {
    const data::DriveFolder d = data::find_drive_folder(job.fs, job.data_dir, setting);
    switch (d.state) {
        case data::DriveFolderState::missing:
            job.say("drive folder " + label + " (" + d.path + ") not found");
            return;
        case data::DriveFolderState::link_refused:
            throw Error{Kind::io, d.path +
                                      " is a symbolic link; a drive folder in the collection "
                                      "is never followed (QUARVEL_DRIVE_" +
                                      label + " may name the folder it points to)"};
        case data::DriveFolderState::not_a_folder:
            if (is_source(job.fs, d.path, sources)) {
                job.say("drive folder " + label + " (" + d.path +
                        ") not found: a coin file has its name");
                return;
            }
            throw Error{Kind::io, d.path + " is not a folder (drive " + label + ")"};
        case data::DriveFolderState::folder:
            break;
    }
    std::vector<std::string> names;
    for (const std::string& n : job.fs.list_folder(d.path)) {
        if (!data::is_plain_name(n)) continue;
        if (job.fs.kind(data::path_in(d.path, n)) == data::FileKind::regular) {
            names.push_back(n);
        } else {
            job.say(shown_name(std::string(label).append("/").append(n)) +
                    " is not a regular file and is left out");
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        sources.push_back({data::path_in(d.path, n), std::string(label).append("/").append(n)});
    job.say("drive folder " + label + " (" + d.path + "): " + rules::counted_files(names.size()));
}

}  // namespace

std::vector<SourceFile> collection_sources(const Job& job, const Drives& drives) {
    std::vector<SourceFile> sources;
    const std::vector<data::FileDescription> master = collection::read_master(job.fs, job.data_dir);
    const std::string master_name(data::master_file_name);
    sources.push_back({data::path_in(job.data_dir, master_name), master_name});
    std::set<std::string> seen;
    for (const data::FileDescription& d : master) {
        if (d.names_no_file()) continue;
        const std::string name = d.file_name.trimmed();
        if (!data::is_plain_name(name) || !seen.insert(name).second) continue;
        const std::string p = data::path_in(job.data_dir, name);
        const data::FileKind kind = job.fs.kind(p);
        if (kind == data::FileKind::regular) {
            sources.push_back({p, name});
        } else if (kind != data::FileKind::missing) {
            job.say(shown_name(name) + " is not a regular file and is left out");
        }
    }
    take_drive_folder(job, drives.a, "A", sources);
    take_drive_folder(job, drives.b, "B", sources);
    return sources;
}

}  // namespace quarvel::backups
