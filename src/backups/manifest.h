// The two lists at the head of every backup: MANIFEST (`SUM  LENGTH  NAME` a line, names
// escaped) and SHA256SUMS (as sha256sum writes it, so `sha256sum -c` checks an unpacked
// backup), and how an archive names the collection's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/failure.h"

namespace quarvel::backups {

inline constexpr std::string_view manifest_name = "MANIFEST";
inline constexpr std::string_view sums_name = "SHA256SUMS";
// A longer collection file is damage (quarvel check says so), and the record offsets of the
// program stop there.
inline constexpr std::uint64_t longest_file = 2147483647;

struct Listed {
    std::string sum;
    std::uint64_t length = 0;
    std::string member;  // as the archive names it
    std::string name;    // the collection's name: "COINMSTR", "000001A1", "A/COINMSTR.NDX"
    // When the file's bytes were last changed, as it was backed up (backup_facts.h); none
    // for a backup that does not record it.
    std::optional<std::int64_t> modified_ns = {};
};

// How an archive and its lists name a collection file: the UTF-8 of its code page 437 name
// (bytes below 128 as they are), and back; nullopt for a name no code page 437 name gives.
std::string member_name(std::string_view file_name);
std::optional<std::string> file_name_of_member(std::string_view member);
// How an archive names a file of the collection, and back: a drive folder's files lie in
// archive-drive-A/ and archive-drive-B/, names longer than a coin-file name can be, so no
// coin file called A or B meets them; the A/ and B/ of earlier backups are read too.
std::string member_of(std::string_view collection_name);
std::optional<std::string> collection_name_of(std::string_view member);
// The folder of a drive's files in the archive, and the one restore puts them in when a coin
// file of the backup takes the drive's own name.
std::string drive_member_folder(char label);
// A name as a message shows it: its UTF-8, with bytes below 32, 127 and "\" as \xHH and \\.
std::string shown_name(std::string_view file_name);

// A name restore may write: the master file, a plain coin-file name, or a plain name inside
// the A or B drive folder.
bool safe_entry_name(const std::string& name);

// The file lines alone; backup_facts.h writes a whole MANIFEST.
std::string manifest_text(const std::vector<Listed>& files);
// A member name as a MANIFEST line writes it, and back.
std::string unescaped_member(std::string_view text);
std::string sums_text(const std::vector<Listed>& files);

// A backup that does not check, as "ARCHIVE: why"; restore, verify and backup's own reading
// back each say it their way.
struct Refusal : data::Error {
    explicit Refusal(std::string why) : data::Error(0, 0, {}, std::move(why)) {}
};
[[noreturn]] void refuse(const std::string& archive, const std::string& why);

// The files a MANIFEST lists, each name checked; throws Refusal naming `archive`. The lines
// that begin with "# " record facts of the backup (backup_facts.h) and list no file.
std::vector<Listed> parse_manifest(const std::string& text, const std::string& archive);

}  // namespace quarvel::backups
