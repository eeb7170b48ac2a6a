// Restore reads the lists first and streams each file into a fresh file of the folder it has
// locked, never holding one whole in memory; the master file comes last.
#include "backups/restore.h"

#include <algorithm>
#include <map>
#include <typeinfo>
#include <vector>

#include "backups/backup_reader.h"
#include "backups/manifest.h"
#include "data/collection_folder.h"
#include "data/replace_file.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

std::string folded(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Writes each checked file to a fresh file of the locked, empty folder, and remembers what it
// made so a failure removes exactly that.
class Restoring : public Sink {
  public:
    Restoring(const Job& job, const std::string& archive) : job_(job), archive_(archive) {}
    // It owns the open file and the list of what it made.
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;
    ~Restoring() override {
        if (handle_ >= 0) job_.fs.close(handle_);
    }

    void listed(const std::vector<Listed>& files) override {
        refuse_case_twins(files);
        for (char label : {'A', 'B'}) place_drive_folder(label, files);
    }
    void begin(const Listed& f) override {
        std::string path;
        if (f.name == data::master_file_name) {
            path = in_folder(data::master_scratch_name);
            master_scratch_ = path;
        } else {
            if (f.name[1] == '/') {
                const std::string& folder = drive_folders_.at(f.name[0]);
                make_drive_folder(folder);
                path = in_folder(folder + f.name.substr(1));
            } else {
                path = in_folder(f.name);
            }
        }
        handle_ = job_.fs.create_new(path);
        made_files_.push_back(path);
        offset_ = 0;
    }
    void write(const char* bytes, std::size_t n) override {
        job_.fs.write_at(handle_, offset_, bytes, n);
        offset_ += n;
    }
    void end() override {
        job_.fs.flush(handle_);
        job_.fs.close(handle_);
        handle_ = -1;
    }

    // The coin files and their folders are durable before the master file takes its name,
    // so a power cut leaves a folder without a master file, never a master file whose coin
    // files are missing.
    void finish() {
        for (const std::string& folder : made_folders_) job_.fs.flush_folder(folder);
        job_.fs.flush_folder(job_.data_dir);
        if (master_scratch_.empty()) refuse(archive_, "no COINMSTR");
        // Listed before the rename: a failure after it (the folder flush) takes the master
        // file away first, so the folder never shows it beside a collection cut short.
        made_files_.push_back(in_folder(std::string(data::master_file_name)));
        data::put_scratch_in_place(job_.fs, master_scratch_, made_files_.back());
    }
    void undo() noexcept {
        if (handle_ >= 0) job_.fs.close(handle_), handle_ = -1;
        for (auto f = made_files_.rbegin(); f != made_files_.rend(); ++f) {
            try {
                job_.fs.remove(*f);
            } catch (...) {
                // Left behind; the failure reported is the first one.
            }
        }
        for (auto d = made_folders_.rbegin(); d != made_folders_.rend(); ++d) {
            try {
                job_.fs.remove_folder(*d);
            } catch (...) {
            }
        }
    }

  private:
    std::string in_folder(std::string_view name) const {
        return data::path_in(job_.data_dir, name);
    }
    // A drive's files go to the folder of its name, unless a coin file of the backup has
    // that name: then to the folder the archive keeps them in, as tar would unpack them.
    void place_drive_folder(char label, const std::vector<Listed>& files) {
        const std::string own(1, label);
        drive_folders_[label] = own;
        const Listed* drive = nullptr;
        bool coin_file = false;
        for (const Listed& f : files) {
            coin_file = coin_file || f.name == own;
            if (!drive && f.name.size() > 2 && f.name[0] == label && f.name[1] == '/') drive = &f;
        }
        if (!coin_file || !drive) return;
        drive_folders_[label] = drive_member_folder(label);
        job_.say("the coin file " + own + " and \"" + rules::escaped_text(drive->member) +
                 "\" of drive folder " + own + " cannot both be " + own +
                 "; the drive folder is restored as " + in_folder(drive_folders_[label]));
    }
    void make_drive_folder(const std::string& name) {
        const std::string path = in_folder(name);
        if (std::find(made_folders_.begin(), made_folders_.end(), path) != made_folders_.end())
            return;
        job_.fs.create_folder(path);
        made_folders_.push_back(path);
    }

    // In a folder that ignores case (a FAT stick) two names that differ only by case would be
    // one file, the second restored over the first. Only a backup holding such twins asks the
    // folder, by making a probe file and looking it up under the other case.
    void refuse_case_twins(const std::vector<Listed>& files) {
        std::map<std::string, const Listed*> by_folded;
        const Listed* a = nullptr;
        const Listed* b = nullptr;
        for (const Listed& f : files) {
            const auto placed = by_folded.emplace(folded(f.name), &f);
            if (!placed.second && !a) a = placed.first->second, b = &f;
        }
        if (!a || !ignores_case()) return;
        throw Error{Kind::damaged, archive_ + ": " + shown_name(a->name) + " and " +
                                       shown_name(b->name) + " differ only by case and " +
                                       job_.folder() +
                                       " does not tell them apart; restore it into a folder "
                                       "that keeps case; nothing restored"};
    }
    bool ignores_case() {
        const std::string probe = in_folder("case-probe.tmp");
        const int h = job_.fs.create_new(probe);
        job_.fs.close(h);
        made_files_.push_back(probe);
        const bool ignores = job_.fs.kind(in_folder("CASE-PROBE.TMP")) != data::FileKind::missing;
        job_.fs.remove(probe);
        made_files_.pop_back();
        return ignores;
    }

    const Job& job_;
    std::string archive_;
    int handle_ = -1;
    std::uint64_t offset_ = 0;
    std::string master_scratch_;
    std::vector<std::string> made_files_, made_folders_;
    std::map<char, std::string> drive_folders_;
};

// The folders restore made on the way to the collection folder, removed again on a failure.
class MadeFolders {
  public:
    MadeFolders(data::FileSystem& fs, const std::string& folder) : fs_(fs) {
        try {
            made_ = data::make_missing_folders(fs, folder);
        } catch (const data::Error& f) {
            failed(folder, f);
        }
    }
    void remove() {
        for (auto d = made_.rbegin(); d != made_.rend(); ++d) {
            try {
                fs_.remove_folder(*d);
            } catch (const data::Error&) {
                // Not empty (another program's files) or gone: left as it is.
            }
        }
    }

  private:
    data::FileSystem& fs_;
    std::vector<std::string> made_;
};

// The lock first, then the look inside: another restore may be filling the folder. Refused
// because another holds it, or because it is not empty, restore touches nothing, not even a
// folder it made, which the other may be using.
std::unique_ptr<data::DirectoryLock> lock_empty_folder(const Job& job, MadeFolders& made) {
    std::unique_ptr<data::DirectoryLock> lock;
    bool empty = false;
    try {
        if (job.lock) lock = job.lock();
        empty = job.fs.list_folder(job.folder()).empty();
    } catch (const data::Error& e) {
        // A failure of the file system takes back what was made; a refusal the front end
        // gave its own type (the lock held by another) leaves it to whoever holds it.
        if (typeid(e) == typeid(data::Error)) made.remove();
        throw;
    }
    if (!empty) {
        throw Error{Kind::taken, job.data_dir +
                                     " is not empty; restore writes only into an empty or new "
                                     "folder"};
    }
    return lock;
}

}  // namespace

std::size_t restore_backup(const Job& job, const std::string& archive) {
    return without_abort("restore the backup", [&] {
        try {
            // The archive must open before anything is made.
            refuse_unless_file(job.fs, archive);
            job.fs.close(job.fs.open_read(archive));
        } catch (const data::Error& f) {
            failed(archive, f);
        }
        MadeFolders made(job.fs, job.folder());
        const auto lock = lock_empty_folder(job, made);
        Restoring restoring(job, archive);
        try {
            try {
                const std::size_t count = read_backup(job.fs, archive, archive, restoring).size();
                restoring.finish();
                return count;
            } catch (const Refusal& r) {
                throw Error{Kind::damaged, r.message + "; nothing restored"};
            } catch (const Error&) {
                throw;
            } catch (const data::Error& f) {
                failed(f.path == archive ? archive : job.folder(), f);
            }
        } catch (...) {
            restoring.undo();
            made.remove();
            throw;
        }
    });
}

}  // namespace quarvel::backups
