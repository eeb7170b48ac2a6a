// A MANIFEST line names its file to the end of the line, with control bytes and backslashes
// escaped, so a name holding a newline or two blanks stays one readable line.
#include "backups/manifest.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "backups/manifest_facts.h"
#include "data/file_system.h"
#include "rules/cp437.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The inverse of rules::escaped_text. A backslash that starts neither form is taken as it
// is: lists written before names were escaped hold names as they were.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hex_value(text[i + 2]) >= 0 && hex_value(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A name as GNU sha256sum writes it: a line holding a backslash, a newline or a carriage
// return starts with a backslash and has them as \\, \n and \r.
std::string sums_line(const std::string& sum, const std::string& member) {
    if (member.find_first_of("\\\n\r") == std::string::npos) return sum + "  " + member + "\n";
    std::string name;
    for (char c : member) {
        if (c == '\\') {
            name += "\\\\";
        } else if (c == '\n') {
            name += "\\n";
        } else if (c == '\r') {
            name += "\\r";
        } else {
            name.push_back(c);
        }
    }
    return "\\" + sum + "  " + name + "\n";
}

bool is_sum(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// `SUM  LENGTH  MEMBER`, the member still escaped; nullopt for a line that is not one.
std::optional<Listed> split_line(std::string_view line) {
    if (line.size() < 66 || !is_sum(line.substr(0, 64)) || line.substr(64, 2) != "  ")
        return std::nullopt;
    const std::size_t gap = line.find("  ", 66);
    if (gap == std::string_view::npos || gap == 66 || gap + 2 >= line.size()) return std::nullopt;
    Listed f;
    const char* last = line.data() + gap;
    const auto [ptr, ec] = std::from_chars(line.data() + 66, last, f.length);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    f.sum = line.substr(0, 64);
    f.member = line.substr(gap + 2);
    return f;
}

}  // namespace

std::string member_name(std::string_view file_name) {
    std::string out;
    for (char c : file_name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            rules::append_utf8(out, rules::cp437_to_unicode(b));
        }
    }
    return out;
}

std::optional<std::string> file_name_of_member(std::string_view member) {
    std::string out;
    for (std::size_t i = 0; i < member.size();) {
        const std::optional<char32_t> c = rules::next_utf8(member, i);
        if (!c) return std::nullopt;
        if (*c < 0x80) {
            out.push_back(static_cast<char>(*c));
            continue;
        }
        const std::optional<std::uint8_t> b = rules::unicode_to_cp437(*c);
        if (!b || *b < 0x80) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    // One member name for each file name: another spelling of the same bytes is refused.
    if (member_name(out) != member) return std::nullopt;
    return out;
}

std::string drive_member_folder(char label) {
    return std::string("archive-drive-") + label;
}

std::string member_of(std::string_view collection_name) {
    if (collection_name.size() > 2 && collection_name[1] == '/')
        return drive_member_folder(collection_name[0]) + "/" +
               member_name(collection_name.substr(2));
    return member_name(collection_name);
}

std::optional<std::string> collection_name_of(std::string_view member) {
    for (char label : {'A', 'B'}) {
        const std::string folder = drive_member_folder(label) + "/";
        if (!member.starts_with(folder)) continue;
        const std::optional<std::string> name = file_name_of_member(member.substr(folder.size()));
        if (!name) return std::nullopt;
        return std::string{label, '/'} + *name;
    }
    return file_name_of_member(member);
}

std::string shown_name(std::string_view file_name) {
    return rules::escaped_name(file_name);
}

bool safe_entry_name(const std::string& name) {
    if (name == data::master_file_name) return true;
    if (name.size() > 2 && (name[0] == 'A' || name[0] == 'B') && name[1] == '/') {
        return data::is_plain_name(std::string_view(name).substr(2));
    }
    return data::is_plain_name(name);
}

std::string unescaped_member(std::string_view text) {
    return unescaped(text);
}

std::string manifest_text(const std::vector<Listed>& files) {
    std::string m;
    for (const Listed& f : files)
        m += f.sum + "  " + std::to_string(f.length) + "  " + rules::escaped_text(f.member) + "\n";
    return m;
}

std::string sums_text(const std::vector<Listed>& files) {
    std::string s;
    for (const Listed& f : files) s += sums_line(f.sum, f.member);
    return s;
}

void refuse(const std::string& archive, const std::string& why) {
    throw Refusal{archive + ": " + why};
}

std::vector<Listed> parse_manifest(const std::string& text, const std::string& archive) {
    std::vector<Listed> files;
    std::set<std::string> members, names;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        // What the backup records of itself (manifest_facts.h) lists no file.
        if (is_fact_line(line)) continue;
        std::optional<Listed> f = split_line(line);
        if (!f) refuse(archive, "a MANIFEST line that cannot be read");
        f->member = unescaped(f->member);
        const std::optional<std::string> name = collection_name_of(f->member);
        if (!name || !safe_entry_name(*name))
            refuse(archive, "refused entry \"" + rules::escaped_text(f->member) +
                                "\": only plain files of a collection are restored");
        f->name = *name;
        if (f->length > longest_file)
            refuse(archive, shown_name(f->name) + " is longer than 2147483647 bytes");
        if (f->member == manifest_name || f->member == sums_name ||
            !members.insert(f->member).second || !names.insert(f->name).second)
            refuse(archive, shown_name(f->name) + " is in the MANIFEST twice");
        files.push_back(std::move(*f));
    }
    if (!names.count(std::string(data::master_file_name))) refuse(archive, "no COINMSTR");
    return files;
}

}  // namespace quarvel::backups
