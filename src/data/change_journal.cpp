// The journal's bytes: a name as a word, a step as a line, the CRC-32 seal, and a journal
// read back and checked as the outside input it is.
#include "data/change_journal.h"

#include <algorithm>
#include <set>

#include "data/failure.h"
#include "data/file_names.h"
#include "rules/escaped_name.h"

namespace quarvel::data::journal {
namespace {

constexpr std::string_view first_line = "QUARVEL CHANGE 1\n";
constexpr std::string_view end_word = "end ";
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

std::string shown(std::string_view name) {
    return rules::escaped_name(name);
}

Journal refused(std::string reason) {
    return {JournalState::Kind::refused, std::move(reason), {}};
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
            const FileKind k = fs.kind(path_in(dir, s.scratch));
            if (k != FileKind::regular && k != FileKind::missing)
                return shown(s.scratch) + " is not a regular file";
        }
        const FileKind k = fs.kind(path_in(dir, s.target));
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

}  // namespace

std::optional<Place> place_of(std::string_view name) {
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return Place{"", std::string(name)};
    const std::string_view folder = name.substr(0, slash);
    if (std::find(std::begin(drive_names), std::end(drive_names), folder) == std::end(drive_names))
        return std::nullopt;
    return Place{std::string(folder), std::string(name.substr(slash + 1))};
}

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

std::string step_line(const Step& s) {
    std::string line = s.put ? "put " : "remove ";
    line += std::to_string(s.round);
    if (s.put) line += " " + escaped(s.scratch);
    return line + " " + escaped(s.target) + "\n";
}

std::string folder_path(const std::string& dir, const std::string& folder) {
    return folder.empty() ? dir : path_in(dir, folder);
}

std::string journal_path(const std::string& dir) {
    return path_in(dir, change_journal_name);
}

std::vector<std::string> folders_of(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const Step& s : steps) {
        const std::string f = place_of(s.target)->folder;
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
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

}  // namespace quarvel::data::journal

namespace quarvel::data {

std::string sealed_journal(std::string_view steps) {
    std::string text(journal::first_line);
    text += steps;
    return text + std::string(journal::end_word) + journal::hex8(journal::crc32(text)) + "\n";
}

JournalState inspect_change_journal(FileSystem& fs, const std::string& dir) {
    journal::Journal j = journal::read_journal(fs, dir);
    return {j.kind, std::move(j.reason)};
}

}  // namespace quarvel::data
