// The journal of a change of several files, the steps it makes, and the redo or the taking
// back of a change that was cut short.
#include "data/collection_change.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "data/records.h"
#include "rules/escaped_name.h"

namespace quarvel::data {
namespace {

constexpr std::string_view first_line = "QUARVEL CHANGE 1\n";
constexpr std::string_view end_word = "end ";
constexpr std::string_view drive_names[] = {"A", "B"};
// Far more than the steps of the largest collection; a longer file is no journal of ours.
constexpr std::uint64_t longest_journal = 16u << 20;
constexpr std::size_t coin_name_width = 8;
constexpr int rounds = 3;

// ---- The journal's text ---------------------------------------------------------------

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

std::string hex8(std::uint32_t v) {
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = hex_digits[v & 0xF];
    return out;
}

int hex_value(char c) {
    for (int i = 0; i < 16; ++i) {
        if (hex_digits[i] == c) return i;
    }
    return -1;
}

// A name as one word of a step line.
std::string escaped(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u > ' ' && u < 127 && c != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex_digits[u >> 4]);
            out.push_back(hex_digits[u & 0xF]);
        }
    }
    return out;
}

// The name a word stands for; nothing for a word that was not written by escaped().
std::optional<std::string> unescaped(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto u = static_cast<unsigned char>(word[i]);
        if (word[i] != '\\') {
            if (u <= ' ' || u >= 127) return std::nullopt;
            out.push_back(word[i]);
            continue;
        }
        if (word.size() - i < 4) return std::nullopt;
        if (word[i + 1] != 'x') return std::nullopt;
        const int high = hex_value(word[i + 2]), low = hex_value(word[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        const auto cu = static_cast<unsigned char>(c);
        if (cu > ' ' && cu < 127 && c != '\\') return std::nullopt;  // one spelling a name
        out.push_back(c);
        i += 3;
    }
    return out;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t blank = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

// ---- Names --------------------------------------------------------------------------

// Where a name of a change lies: the collection folder ("") or one of its drive folders.
struct Place {
    std::string folder;
    std::string name;
};

std::optional<Place> place_of(std::string_view name) {
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return Place{"", std::string(name)};
    const std::string_view folder = name.substr(0, slash);
    if (std::find(std::begin(drive_names), std::end(drive_names), folder) == std::end(drive_names))
        return std::nullopt;
    return Place{std::string(folder), std::string(name.substr(slash + 1))};
}

// Why `name` may not be changed; empty when it may.
std::string target_problem(std::string_view name) {
    const auto p = place_of(name);
    if (!p) return "not in the collection folder or its drive folder A or B";
    if (p->folder.empty() && p->name == master_file_name) return {};
    if (!is_plain_name(p->name)) return "not a plain file name";
    if (p->folder.empty() && p->name.size() > coin_name_width) {
        return "longer than a coin-file name";
    }
    return {};
}

bool is_index(const Place& p) {
    return p.folder.empty() ? p.name == master_file_name : p.name == index_file_name;
}

std::string shown(std::string_view name) {
    return rules::escaped_name(name);
}

// ---- Steps ----------------------------------------------------------------------------

struct Step {
    bool put = false;
    int round = 1;
    std::string scratch;  // a put's scratch file, beside its target
    std::string target;   // as the journal names it: "COINMSTR", "000025A1", "A/NAME"
};

std::string step_line(const Step& s) {
    std::string line = s.put ? "put " : "remove ";
    line += std::to_string(s.round);
    if (s.put) line += " " + escaped(s.scratch);
    return line + " " + escaped(s.target) + "\n";
}

std::string in(const std::string& dir, const std::string& name) {
    return path_in(dir, name);
}

std::string folder_path(const std::string& dir, const std::string& folder) {
    return folder.empty() ? dir : path_in(dir, folder);
}

std::string journal_path(const std::string& dir) {
    return path_in(dir, change_journal_name);
}

// The steps' folders in order of first use; the collection folder is named "".
std::vector<std::string> folders_of(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const Step& s : steps) {
        const std::string f = place_of(s.target)->folder;
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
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
        const std::string target = in(dir, s.target);
        try {
            if (s.put) {
                const std::string scratch = in(dir, s.scratch);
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
            if (!s.scratch.empty() && f.path == in(dir, s.scratch)) f.path = target;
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

// ---- Reading a journal ----------------------------------------------------------------

struct Journal {
    JournalState::Kind kind = JournalState::Kind::none;
    std::string reason;
    std::vector<Step> steps;
};

Journal refused(std::string reason) {
    return {JournalState::Kind::refused, std::move(reason), {}};
}

std::string read_whole(FileSystem& fs, const std::string& path, std::uint64_t limit,
                       bool& too_long) {
    const int h = fs.open_read(path);
    std::string bytes;
    try {
        const std::uint64_t length = fs.length(h);
        too_long = length > limit;
        if (!too_long) {
            const std::vector<std::uint8_t> read =
                read_up_to(fs, h, static_cast<std::size_t>(length));
            bytes.assign(read.begin(), read.end());
        }
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
    return bytes;
}

// One step line, checked as the names of a change are checked; a reason when it fails.
std::string parse_step(std::string_view line, int& round, Step& s) {
    const auto words = words_of(line);
    s.put = !words.empty() && words[0] == "put";
    if (words.size() != (s.put ? 4u : 3u) || (!s.put && words[0] != "remove"))
        return "a line that is no step";
    if (words[1].size() != 1 || words[1][0] < '1' || words[1][0] > '0' + rounds)
        return "a step of no round";
    s.round = words[1][0] - '0';
    if (s.round < round) return "a step out of order";
    round = s.round;
    const auto target = unescaped(words.back());
    if (!target) return "a name written wrongly";
    s.target = *target;
    if (const std::string why = target_problem(s.target); !why.empty())
        return shown(s.target) + " is " + why;
    if (!s.put) {
        if (s.target == master_file_name) return "a removal of the master file";
        return {};
    }
    const auto scratch = unescaped(words[2]);
    if (!scratch) return "a name written wrongly";
    s.scratch = *scratch;
    const auto sp = place_of(s.scratch);
    if (!sp || sp->folder != place_of(s.target)->folder || !is_change_scratch_name(sp->name))
        return shown(s.scratch) + " is no scratch file beside " + shown(s.target);
    return {};
}

// The files the steps name, as they are now: each folder a real one, each scratch file a
// regular one or gone, each target a file or a link (a rename replaces a link, never
// writes through it) or gone.
std::string check_kinds(FileSystem& fs, const std::string& dir, const std::vector<Step>& steps) {
    for (const std::string& f : folders_of(steps)) {
        if (f.empty()) continue;
        const FileKind k = fs.kind(path_in(dir, f));
        if (k == FileKind::symlink) return "the drive folder " + f + " is a link, never followed";
        if (k != FileKind::directory) return "the drive folder " + f + " is not a folder";
    }
    for (const Step& s : steps) {
        if (s.put) {
            const FileKind k = fs.kind(in(dir, s.scratch));
            if (k != FileKind::regular && k != FileKind::missing)
                return shown(s.scratch) + " is not a regular file";
        }
        const FileKind k = fs.kind(in(dir, s.target));
        if (k == FileKind::directory || k == FileKind::other)
            return shown(s.target) + " is not a regular file";
    }
    return {};
}

Journal parse(FileSystem& fs, const std::string& dir, std::string_view text) {
    const auto torn = [] { return Journal{JournalState::Kind::torn, {}, {}}; };
    if (text.substr(0, first_line.size()) != first_line) return torn();
    // The step lines are judged only once the seal checks: a torn journal is never refused.
    std::vector<std::string_view> lines;
    Journal j;
    for (std::size_t at = first_line.size();;) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return torn();
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, end_word.size()) != end_word) {
            lines.push_back(line);
            at = end + 1;
            continue;
        }
        if (line.substr(end_word.size()) != hex8(crc32(text.substr(0, at)))) return torn();
        const std::string_view rest = text.substr(end + 1);
        if (rest == journal_commit_mark) {
            j.kind = JournalState::Kind::committed;
        } else if (journal_commit_mark.substr(0, rest.size()) == rest) {
            j.kind = JournalState::Kind::begun;  // a mark cut short is no mark
        } else {
            return refused("it holds more than its seal covers");
        }
        break;
    }
    std::set<std::string> targets, scratches;
    int round = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Step s;
        if (const std::string why = parse_step(lines[i], round, s); !why.empty())
            return refused("step " + std::to_string(i + 1) + ": " + why);
        if (!targets.insert(folded_name(s.target)).second)
            return refused(shown(s.target) + " is named twice");
        if (s.put && !scratches.insert(folded_name(s.scratch)).second)
            return refused(shown(s.scratch) + " is named twice");
        j.steps.push_back(std::move(s));
    }
    if (std::string why = check_kinds(fs, dir, j.steps); !why.empty()) return refused(why);
    return j;
}

Journal read_journal(FileSystem& fs, const std::string& dir) {
    const std::string path = journal_path(dir);
    switch (fs.kind(path)) {
        case FileKind::missing:
            return {};
        case FileKind::regular:
            break;
        case FileKind::symlink:
            return refused("it is a symbolic link, never followed");
        default:
            return refused("it is not a regular file");
    }
    bool too_long = false;
    const std::string text = read_whole(fs, path, longest_journal, too_long);
    if (too_long) return refused("it is longer than any change");
    return parse(fs, dir, text);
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
        const std::string p = in(dir, s.scratch);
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
    const std::string index = folder.empty() ? in(dir, master_file_name)
                                             : in(dir, folder + "/" + std::string(index_file_name));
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

std::string sealed_journal(std::string_view steps) {
    std::string text(first_line);
    text += steps;
    return text + std::string(end_word) + hex8(crc32(text)) + "\n";
}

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
            require_no_link(fs_, in(dir_, name));
        } catch (Error& f) {
            f.path = in(dir_, name);
            throw;
        }
        Step s;
        s.target = name;
        if (!bytes) {
            if (fs_.kind(in(dir_, name)) == FileKind::missing) return;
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
            const std::string path = in(dir_, s.scratch);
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
                if (f.path == path) f.path = in(dir_, s.target);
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
                const std::string p = in(dir_, s);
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

JournalState inspect_change_journal(FileSystem& fs, const std::string& dir) {
    Journal j = read_journal(fs, dir);
    return {j.kind, std::move(j.reason)};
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
