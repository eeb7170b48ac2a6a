// A change of several files made on the disk: planning its steps in their rounds, writing
// the scratch files and the journal, making the steps, and the redo or the taking back of a
// change that was cut short. What the journal's bytes are, and the checks a journal read
// back must pass, are in change_journal.cpp: this file only decides when it is written and
// what follows from what it says.
#include "data/collection_change.h"

#include <algorithm>
#include <map>

#include "data/change_journal.h"
#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::data {
namespace {

using journal::drive_names;
using journal::folder_path;
using journal::folders_of;
using journal::Journal;
using journal::journal_path;
using journal::Place;
using journal::place_of;
using journal::read_journal;
using journal::read_whole;
using journal::Step;
using journal::step_line;
using journal::target_problem;

bool is_index(const Place& p) {
    return p.folder.empty() ? p.name == master_file_name : p.name == index_file_name;
}

// Makes the steps, or redoes them: a put whose scratch file is gone was renamed already and a
// removal whose file is gone was made. Each round ends with a flush of the folders it used,
// so no later round's change reaches the disk before an earlier one's.
void make_steps(FileSystem& fs, const std::string& dir, const std::vector<Step>& steps) {
    std::vector<std::string> used;
    const auto flush_used = [&] {
        for (const std::string& f : used) fs.flush_folder(folder_path(dir, f));
        used.clear();
    };
    int round = 0;
    for (const Step& s : steps) {
        if (s.round != round) flush_used(), round = s.round;
        const std::string target = path_in(dir, s.target);
        try {
            if (s.put) {
                const std::string scratch = path_in(dir, s.scratch);
                const FileKind k = fs.kind(scratch);
                if (k == FileKind::regular) {
                    fs.rename(scratch, target);
                } else if (k != FileKind::missing) {
                    throw Error{error::path_access, 0, scratch};
                }
            } else if (fs.kind(target) != FileKind::missing) {
                fs.remove(target);
            }
        } catch (Error& f) {
            if (!s.scratch.empty() && f.path == path_in(dir, s.scratch)) f.path = target;
            throw;
        }
        const std::string f = place_of(s.target)->folder;
        if (std::find(used.begin(), used.end(), f) == used.end()) used.push_back(f);
    }
    flush_used();
}

void remove_journal(FileSystem& fs, const std::string& dir) {
    fs.remove(journal_path(dir));
    fs.flush_folder(dir);
}

// A torn journal was cut short before any scratch file was made, but which ones a crash left
// cannot be read from it: every scratch name in the collection's folders goes.
void remove_every_scratch_file(FileSystem& fs, const std::string& dir) {
    std::vector<std::string> folders = {dir};
    for (std::string_view d : drive_names) {
        if (fs.kind(path_in(dir, d)) == FileKind::directory) folders.push_back(path_in(dir, d));
    }
    for (const std::string& folder : folders) {
        bool removed = false;
        for (const std::string& name : fs.list_folder(folder)) {
            if (!is_change_scratch_name(name)) continue;
            const std::string p = path_in(folder, name);
            const FileKind k = fs.kind(p);
            if (k != FileKind::regular && k != FileKind::symlink) continue;
            fs.remove(p);
            removed = true;
        }
        if (removed) fs.flush_folder(folder);
    }
}

// Takes back a change that was begun: its scratch files go, then the journal.
void remove_scratch_files(FileSystem& fs, const std::string& dir, const std::vector<Step>& steps) {
    std::vector<std::string> used;
    for (const Step& s : steps) {
        if (!s.put) continue;
        const std::string p = path_in(dir, s.scratch);
        if (fs.kind(p) == FileKind::missing) continue;
        fs.remove(p);
        const std::string f = place_of(s.scratch)->folder;
        if (std::find(used.begin(), used.end(), f) == used.end()) used.push_back(f);
    }
    for (const std::string& f : used) fs.flush_folder(folder_path(dir, f));
}

// ---- Planning -------------------------------------------------------------------------

// The most records each file is counted for by the index of its folder as it is now.
std::map<std::string, int> counts_now(FileSystem& fs, const std::string& dir,
                                      const std::string& folder) {
    std::map<std::string, int> counts;
    const std::string index = folder.empty()
                                  ? path_in(dir, master_file_name)
                                  : path_in(dir, folder + "/" + std::string(index_file_name));
    if (fs.kind(index) != FileKind::regular) return counts;
    bool too_long = false;
    std::string bytes = read_whole(fs, index, std::uint64_t{32767} * description_size, too_long);
    // A master file counts a part record as a whole one, read as zero bytes past its end.
    const std::size_t n =
        folder.empty() ? static_cast<std::size_t>(std::max<int>(0, count_from_length(bytes.size())))
                       : bytes.size() / description_size;
    bytes.resize(n * description_size, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const auto d = FileDescription::decode(std::span<const std::uint8_t, description_size>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * description_size,
            description_size));
        if (d.names_no_file()) continue;
        std::string name = d.file_name.trimmed();
        if (!folder.empty()) name += copy_extension;
        int& c = counts[name];
        c = std::max(c, static_cast<int>(d.record_count));
    }
    return counts;
}

}  // namespace

CollectionChange::CollectionChange(FileSystem& fs, std::string dir)
    : fs_(fs), dir_(std::move(dir)) {}

void CollectionChange::add_name(std::string_view name) {
    if (!target_problem(name).empty()) throw Error{error::bad_file_name, 0, std::string(name)};
    std::string folded = folded_name(name);
    if (std::find(folded_names_.begin(), folded_names_.end(), folded) != folded_names_.end())
        throw Error{error::illegal_function_call, 0, std::string(name)};
    folded_names_.push_back(std::move(folded));
}

void CollectionChange::put(std::string_view name, std::vector<std::uint8_t> bytes) {
    add_name(name);
    puts_.push_back({std::string(name), std::move(bytes)});
}

void CollectionChange::remove(std::string_view name) {
    if (name == master_file_name) throw Error{error::bad_file_name, 0, std::string(name)};
    add_name(name);
    removes_.emplace_back(name);
}

namespace {

// The work of one commit, so that what it has made so far is known when a call fails.
class Committer {
  public:
    Committer(FileSystem& fs, const std::string& dir) : fs_(fs), dir_(dir) {}
    ~Committer() {
        if (journal_ >= 0) fs_.close(journal_);
    }
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    // Steps in their rounds, and the bytes of each put in the order of its step.
    std::vector<Step> steps;
    std::vector<const std::vector<std::uint8_t>*> contents;
    bool marked = false;  // "commit" is in the journal, though perhaps not on the disk yet

    // A put of `bytes`, or a removal when there are none, in the round that the counts of
    // the indexes as they are now give it. Links are refused as the data layer refuses them
    // everywhere: a drive folder in the collection folder that is one, a target that is one.
    void plan(const std::string& name, const std::vector<std::uint8_t>* bytes) {
        const Place p = *place_of(name);
        if (!p.folder.empty()) require_usable_drive_folder(find_drive_folder(fs_, dir_, p.folder));
        try {
            require_no_link(fs_, path_in(dir_, name));
        } catch (Error& f) {
            f.path = path_in(dir_, name);
            throw;
        }
        Step s;
        s.target = name;
        if (!bytes) {
            if (fs_.kind(path_in(dir_, name)) == FileKind::missing) return;
            s.round = is_index(p) ? 2 : 3;
            planned_.emplace_back(std::move(s), nullptr);
            return;
        }
        s.put = true;
        s.scratch = (p.folder.empty() ? "" : p.folder + "/") + std::string(change_scratch_prefix) +
                    std::to_string(++scratch_files_);
        const auto records = static_cast<std::int64_t>(bytes->size() / coin_record_size);
        s.round = is_index(p) ? 2 : records >= counted(p) ? 1 : 3;
        planned_.emplace_back(std::move(s), bytes);
    }

    void order() {
        std::stable_sort(planned_.begin(), planned_.end(), [](const auto& a, const auto& b) {
            return a.first.round < b.first.round;
        });
        for (auto& [s, bytes] : planned_) {
            if (bytes) contents.push_back(bytes);
            steps.push_back(std::move(s));
        }
    }

    void make_drive_folders() {
        bool made = false;
        for (const std::string& f : folders_of(steps)) {
            if (f.empty() || fs_.kind(path_in(dir_, f)) != FileKind::missing) continue;
            fs_.create_folder(path_in(dir_, f));
            made_folders_.push_back(path_in(dir_, f));
            made = true;
        }
        if (made) fs_.flush_folder(dir_);
    }

    void begin() {
        std::string lines;
        for (const Step& s : steps) lines += step_line(s);
        text_ = sealed_journal(lines);
        journal_ = fs_.create_new(journal_path(dir_));
        journal_made_ = true;
        fs_.write_at(journal_, 0, text_.data(), text_.size());
        fs_.flush(journal_);
        fs_.flush_folder(dir_);
    }

    void write_scratch_files() {
        std::size_t next = 0;
        std::vector<std::string> used;
        for (const Step& s : steps) {
            if (!s.put) continue;
            const std::vector<std::uint8_t>& bytes = *contents[next++];
            const std::string path = path_in(dir_, s.scratch);
            try {
                // Nothing of ours is left under a scratch name once a change has ended: what
                // is there was put there by someone else, and is not written through.
                if (fs_.kind(path) != FileKind::missing) fs_.remove(path);
                const int h = fs_.create_new(path);
                made_scratch_.push_back(s.scratch);
                try {
                    if (!bytes.empty()) fs_.write_at(h, 0, bytes.data(), bytes.size());
                    fs_.flush(h);
                } catch (...) {
                    fs_.close(h);
                    throw;
                }
                fs_.close(h);
            } catch (Error& f) {
                if (f.path == path) f.path = path_in(dir_, s.target);
                throw;
            }
            const std::string f = place_of(s.target)->folder;
            if (std::find(used.begin(), used.end(), f) == used.end()) used.push_back(f);
        }
        for (const std::string& f : used) fs_.flush_folder(folder_path(dir_, f));
    }

    void mark_committed() {
        fs_.write_at(journal_, text_.size(), journal_commit_mark.data(),
                     journal_commit_mark.size());
        marked = true;
        fs_.flush(journal_);
        fs_.close(journal_);
        journal_ = -1;
    }

    // After a failure before the mark: the scratch files go first and the journal last, so
    // a crash in between leaves a begun journal that says which are left to remove. A call
    // that fails here stops the taking back; the journal it leaves has the next command
    // finish it.
    void take_back() noexcept {
        if (journal_ >= 0) fs_.close(journal_), journal_ = -1;
        try {
            std::vector<std::string> used;
            for (const std::string& s : made_scratch_) {
                const std::string p = path_in(dir_, s);
                if (fs_.kind(p) != FileKind::missing) fs_.remove(p);
                const std::string f = place_of(s)->folder;
                if (std::find(used.begin(), used.end(), f) == used.end()) used.push_back(f);
            }
            for (const std::string& f : used) fs_.flush_folder(folder_path(dir_, f));
            if (journal_made_) remove_journal(fs_, dir_);
            for (const std::string& f : made_folders_) fs_.remove_folder(f);
            if (!made_folders_.empty()) fs_.flush_folder(dir_);
        } catch (...) {
            // The failure that started this is the one to report.
        }
    }

  private:
    // What the index of a file's folder counts for it now, at most.
    int counted(const Place& p) {
        auto it = counts_.find(p.folder);
        if (it == counts_.end())
            it = counts_.emplace(p.folder, counts_now(fs_, dir_, p.folder)).first;
        const auto named = it->second.find(p.name);
        return named == it->second.end() ? 0 : named->second;
    }

    FileSystem& fs_;
    const std::string& dir_;
    std::map<std::string, std::map<std::string, int>> counts_;
    std::vector<std::pair<Step, const std::vector<std::uint8_t>*>> planned_;
    int scratch_files_ = 0;
    std::string text_;
    int journal_ = -1;
    bool journal_made_ = false;
    std::vector<std::string> made_scratch_;
    std::vector<std::string> made_folders_;
};

}  // namespace

void CollectionChange::commit() {
    if (used_) throw Error{error::illegal_function_call};
    used_ = true;
    recover_change(fs_, dir_);
    Committer c(fs_, dir_);
    for (const Put& put : puts_) c.plan(put.name, &put.bytes);
    for (const std::string& name : removes_) c.plan(name, nullptr);
    c.order();
    if (c.steps.empty()) return;
    try {
        c.make_drive_folders();
        c.begin();
        c.write_scratch_files();
        c.mark_committed();
    } catch (...) {
        if (c.marked) {
            pending_ = true;
        } else {
            c.take_back();
        }
        throw;
    }
    try {
        make_steps(fs_, dir_, c.steps);
        remove_journal(fs_, dir_);
    } catch (...) {
        pending_ = true;
        throw;
    }
}

Recovery recover_change(FileSystem& fs, const std::string& dir) {
    Journal j = read_journal(fs, dir);
    switch (j.kind) {
        case JournalState::Kind::none:
            return Recovery::nothing;
        case JournalState::Kind::refused:
            throw Error{
                error::path_access, 0, journal_path(dir),
                "a change journal that cannot be followed (" + j.reason + "); nothing was changed"};
        case JournalState::Kind::torn:
            remove_every_scratch_file(fs, dir);
            remove_journal(fs, dir);
            return Recovery::rolled_back;
        case JournalState::Kind::begun:
            remove_scratch_files(fs, dir, j.steps);
            remove_journal(fs, dir);
            return Recovery::rolled_back;
        case JournalState::Kind::committed:
            make_steps(fs, dir, j.steps);
            remove_journal(fs, dir);
            return Recovery::finished;
    }
    return Recovery::nothing;
}

}  // namespace quarvel::data
