// The collection check: reads the master file, the coin files it names, the rest of the
// data folder and the archive drives, and lists what is damaged or out of place.
#include "data/collection_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

#include "data/collection_change.h"
#include "data/drive_folders.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "data/records.h"
#include "rules/stored_fields.h"

namespace quarvel::data {
namespace {

// The longest file the program reads.
constexpr std::uint64_t longest_file = 2147483647;

// A name as a detail line shows it: control bytes would garble a terminal, so they and the
// backslash are escaped as every message escapes them; code page 437 bytes stay as they are.
std::string shown(std::string_view name) {
    std::string out;
    for (char c : name) {
        // The cast comes before the comparisons because plain char may be signed: a code page 437
        // byte such as 0x82 would then be negative, pass as below 32 and be escaped.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            // Doubling the backslash keeps the two cases apart: a name that spells out \x1B shows
            // as \\x1B, while the single byte 27 shows as \x1B.
            out += "\\\\";
        } else if (u < 32 || u == 127) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            // The high four bits come first, then the low four: for byte 27, 27 >> 4 is 1 and 27 &
            // 15 is 11, which gives "1B".
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A file-name field of blanks or zero bytes names no file: a blank description.
bool names_no_file(const FixedText<8>& field) {
    return std::all_of(field.bytes.begin(), field.bytes.end(),
                       [](char c) { return c == ' ' || c == '\0'; });
}

// A grade holding a byte no screen stores: below 32 (other than the zero bytes of a record
// read past its file's end) or 127 typed as a control character.
bool damaged_grade(const FixedText<2>& g) {
    // Only the full pair of zero bytes is let through. A single zero beside a printable byte, as
    // in '5' then zero, goes on to the scan below and counts as damaged.
    if (g[0] == '\0' && g[1] == '\0') return false;
    return std::any_of(g.bytes.begin(), g.bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string real_text(float v) {
    // Expects a value already known not to be finite; a finite 5 would come back as "INF". NaN has
    // to be tested first, since it compares false with 0 and would otherwise be called INF too.
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

std::vector<std::uint8_t> read_all(RecordFile& f, int records) {
    // Records are numbered from 1 in the file, while the block returned starts at byte 0, so index
    // i in the block is record i + 1. The loops below add that 1 when they report.
    return f.read_block(1, records);
}

template <typename Record, std::size_t Size>
Record decode_at(const std::vector<std::uint8_t>& block, int i) {
    // The span is a view into the block, with no bounds check: the caller must keep i below the
    // number of records it read, so that (i + 1) * Size bytes are there.
    return Record::decode(std::span<const std::uint8_t, Size>(
        block.data() + static_cast<std::size_t>(i) * Size, Size));
}

class Checker {
  public:
    Checker(FileSystem& fs, const std::string& dir) : fs_(fs), dir_(dir) {}

    std::vector<Finding> run(const std::vector<std::string>& drive_folders) {
        check_journal();
        check_master();
        check_orphans();
        check_shared_names();
        for (std::size_t i = 0; i < drive_folders.size(); ++i)
            check_drive_name(drive_folders[i], i == 0 ? 'A' : 'B');
        for (const auto& d : drive_folders) check_drive(d);
        return std::move(found_);
    }

  private:
    void add(FindingKind kind, std::string file, int description, int record, std::string detail) {
        // Description and record numbers count from 1; 0 means that the finding belongs to no
        // particular description or record.
        found_.push_back({kind, std::move(file), description, record, std::move(detail)});
    }

    // The kind of a name that should be a regular file; false (with a finding) when it is
    // not one the check may read.
    bool readable_kind(const std::string& path, const std::string& file, int description,
                       FindingKind when_missing, const std::string& missing_detail) {
        // Asked before a RecordFile is opened, so that a missing name, a link or a folder becomes
        // its own finding instead of a read error. The caller picks the kind and text for a
        // missing file, because a missing master, coin file and archive copy are reported
        // differently.
        switch (fs_.kind(path)) {
            case FileKind::regular:
                return true;
            case FileKind::missing:
                add(when_missing, file, description, 0, missing_detail);
                return false;
            case FileKind::symlink:
                add(FindingKind::symlink, file, description, 0,
                    shown(file) + " IS A SYMBOLIC LINK, NEVER FOLLOWED");
                return false;
            default:
                add(FindingKind::not_regular_file, file, description, 0,
                    shown(file) + " IS NOT A REGULAR FILE");
                return false;
        }
    }

    void unreadable(const std::string& file, int description, const Error& f) {
        add(FindingKind::unreadable, file, description, 0,
            shown(file) + " CANNOT BE READ: ERROR " + std::to_string(f.number));
    }

    void check_journal() {
        const std::string journal(change_journal_name);
        try {
            const JournalState j = inspect_change_journal(fs_, dir_);
            if (j.kind != JournalState::Kind::refused) return;
            add(FindingKind::change_journal, journal, 0, 0,
                "CHANGE JOURNAL " + journal + " CANNOT BE FOLLOWED: " + j.reason);
        } catch (const Error& e) {
            unreadable(journal, 0, e);
        }
    }

    void check_master() {
        const std::string master(master_file_name);
        const std::string path = path_in(dir_, master);
        const bool backup = fs_.kind(path_in(dir_, master_backup_name)) == FileKind::regular;
        const std::string points_to_backup =
            backup ? "; COINMSTR.BAK HOLDS THE LAST MASTER FILE: RENAME IT TO COINMSTR" : "";
        if (!readable_kind(path, master, 0, FindingKind::master_missing,
                           "MASTER FILE COINMSTR IS MISSING" + points_to_backup))
            return;
        remember_identity(master);
        std::vector<FileDescription> all;
        try {
            RecordFile f(fs_, path, description_size, Access::read_only);
            const std::uint64_t length = f.length();
            if (length == 0) {
                add(FindingKind::master_missing, master, 0, 0,
                    "MASTER FILE COINMSTR IS EMPTY" + points_to_backup);
                return;
            }
            too_long(length, master, 0);
            const int count = count_from_length(length);
            const auto block = read_all(f, count);
            for (int i = 0; i < count; ++i)
                all.push_back(decode_at<FileDescription, description_size>(block, i));
        } catch (const Error& e) {
            unreadable(master, 0, e);
            return;
        }
        std::map<std::string, int> first_named;
        for (std::size_t i = 0; i < all.size(); ++i) {
            check_description(all[i], static_cast<int>(i) + 1, first_named);
        }
        for (const auto& [name, n] : first_named) named_.insert(name);
    }

    void check_description(const FileDescription& d, int n,
                           std::map<std::string, int>& first_named) {
        const std::string master(master_file_name);
        const std::string at = "DESCRIPTION " + std::to_string(n);
        if (!std::isfinite(d.face_value)) {
            add(FindingKind::not_finite, master, n, 0,
                at + ": FACE VALUE IS " + real_text(d.face_value));
        }
        if (names_no_file(d.file_name)) return;
        const std::string name = d.file_name.trimmed();
        if (!is_plain_name(name)) {
            add(FindingKind::bad_file_name, master, n, 0,
                at + ": FILE NAME \"" + shown(d.file_name.str()) +
                    "\" IS NOT A PLAIN COIN-FILE NAME");
            return;
        }
        if (std::isfinite(d.face_value) && !(d.face_value > 0)) {
            add(FindingKind::face_value_not_above_0, name, n, 0,
                at + ": FACE VALUE IS NOT MORE THAN 0; THE MASTER FILE SORT WOULD DROP IT");
        }
        if (auto [it, fresh] = first_named.emplace(name, n); !fresh) {
            add(FindingKind::named_twice, name, n, 0,
                at + " NAMES " + shown(name) + ", WHICH DESCRIPTION " + std::to_string(it->second) +
                    " NAMES TOO");
            return;
        }
        if (d.record_count < 0) {
            add(FindingKind::negative_count, name, n, 0,
                at + ": RECORD COUNT " + std::to_string(d.record_count) + " IS BELOW 0");
        } else if (d.record_count > max_coin_records) {
            add(FindingKind::count_over_maximum, name, n, 0,
                at + ": RECORD COUNT " + std::to_string(d.record_count) + " IS OVER 1000");
        }
        if (!readable_kind(path_in(dir_, name), name, n, FindingKind::missing_file,
                           at + " NAMES " + shown(name) + ", WHICH IS MISSING"))
            return;
        remember_identity(name);
        try {
            RecordFile f(fs_, path_in(dir_, name), coin_record_size, Access::read_only);
            too_long(f.length(), name, n);
            check_coins(f, d.record_count, name, n);
        } catch (const Error& e) {
            unreadable(name, n, e);
        }
    }

    void check_coins(RecordFile& f, int count, const std::string& name, int n) {
        // Integer division drops a partial record at the end: a file two and a half records long
        // holds 2.
        const std::uint64_t whole = f.length() / coin_record_size;
        // Both sides are compared as signed 64-bit numbers. As unsigned, a count of -1 would
        // become 18446744073709551615 and be reported as past the end of the file.
        if (static_cast<std::int64_t>(count) > static_cast<std::int64_t>(whole)) {
            add(FindingKind::count_past_file, name, n, 0,
                "RECORD COUNT " + std::to_string(count) + " BUT THE FILE HOLDS " +
                    std::to_string(whole) + " RECORDS");
        }
        // Far more than a count can reach; a longer file is looked at up to here.
        constexpr std::uint64_t read_limit = 65536;
        // The limit is applied before the cast, so the result fits an int however long the file
        // is.
        const int held = static_cast<int>(std::min(whole, read_limit));
        const auto block = read_all(f, held);
        // Keeps the loop inside the block: with 10 records held, a count of 12 gives 10 and a
        // count of -3 gives 0.
        const int counted = std::clamp(count, 0, held);
        for (int i = 0; i < counted; ++i) {
            const auto r = decode_at<CoinRecord, coin_record_size>(block, i);
            const std::string at = "RECORD " + std::to_string(i + 1);
            // Damage is tested before the unusual range, so one grade gives at most one finding.
            // Blank records are passed over here, but their value and cost are still tested below.
            if (!r.is_blank() && damaged_grade(r.grade)) {
                add(FindingKind::bad_grade, name, n, i + 1,
                    at + ": GRADE \"" + shown(r.grade.str()) + "\" HOLDS CONTROL BYTES");
            } else if (!r.is_blank() && !rules::is_usual_grade(r.grade.view())) {
                add(FindingKind::unusual_grade, name, n, i + 1,
                    at + ": GRADE \"" + shown(r.grade.str()) + "\" IS NOT 01 TO 70");
            }
            if (!std::isfinite(r.value)) {
                add(FindingKind::not_finite, name, n, i + 1,
                    at + ": VALUE IS " + real_text(r.value));
            }
            if (!std::isfinite(r.cost)) {
                add(FindingKind::not_finite, name, n, i + 1, at + ": COST IS " + real_text(r.cost));
            }
        }
        if (count < 0) return;  // already damage; every record would be "past" it
        int first = 0, with_data = 0;
        // Starts where the counted records end. With a count of 5 and 8 records held, of which 7
        // and 8 have data, index 6 sets first to 7 and with_data ends at 2. A count beyond the
        // file makes counted equal held, and the loop does not run.
        for (int i = counted; i < held; ++i) {
            if (decode_at<CoinRecord, coin_record_size>(block, i).is_blank()) continue;
            if (with_data++ == 0) first = i + 1;
        }
        if (with_data > 0) {
            add(FindingKind::data_past_count, name, n, first,
                std::to_string(with_data) + " RECORD(S) PAST THE COUNT OF " +
                    std::to_string(count) + " HOLD DATA, THE FIRST IS RECORD " +
                    std::to_string(first));
        }
    }

    void too_long(std::uint64_t length, const std::string& file, int description) {
        // A length of exactly 2147483647 passes. The message repeats that number as text, so it
        // has to follow longest_file.
        if (length <= longest_file) return;
        add(FindingKind::too_long, file, description, 0,
            shown(file) + " IS " + std::to_string(length) +
                " BYTES LONG, LONGER THAN THE 2147483647 THE PROGRAM READS");
    }

    // The file behind a regular name of the collection, to find two names of one file.
    void remember_identity(const std::string& name) {
        const std::optional<FileIdentity> id = fs_.identity(path_in(dir_, name));
        if (!id) return;
        // Inode numbers are unique only within one device, so the key needs both.
        const auto key = std::make_pair(id->device, id->inode);
        // The first name seen stays in the map: three links A, B and C give the pairs A-B and A-C,
        // not B-C. Meeting the same name again is no pair.
        if (auto [it, fresh] = identities_.emplace(key, name); !fresh && it->second != name) {
            shared_.emplace_back(it->second, name);
        }
    }

    void check_shared_names() {
        // Reported only now because pairs are gathered both from the descriptions and from the
        // folder listing.
        for (const auto& [first, second] : shared_) {
            add(FindingKind::same_file, second, 0, 0,
                shown(second) + " AND " + shown(first) +
                    " ARE ONE FILE UNDER TWO NAMES: A WRITE TO ONE CHANGES THE OTHER");
        }
        // Every name a coin file may bear, described or in the folder, once.
        std::set<std::string> names = named_;
        // The set merges a name that is both described and listed, which would otherwise be
        // reported as its own twin. Its byte order puts upper case first, so for COINS and coins
        // the finding is filed under coins.
        for (const auto& n : listed_) names.insert(n);
        std::map<std::string, std::string> by_folded;
        for (const auto& name : names) {
            auto [it, fresh] = by_folded.emplace(folded_name(name), name);
            if (fresh) continue;
            add(FindingKind::case_twin, name, 0, 0,
                shown(name) + " AND " + shown(it->second) +
                    " DIFFER ONLY BY CASE: A FOLDER THAT IGNORES CASE MAKES THEM ONE FILE");
        }
    }

    void check_orphans() {
        std::vector<std::string> names = fs_.list_folder(dir_);
        // Sorting makes the order of the findings independent of the order in which the folder is
        // listed.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            // Only a name a file-name field can hold can be a coin file.
            if (name.size() > FixedText<8>::size() || !is_plain_name(name)) continue;
            // Recorded before the two tests below, so described names and names that are not
            // regular files still take part in the comparison by case.
            listed_.insert(name);
            if (named_.count(name) != 0) continue;
            if (fs_.kind(path_in(dir_, name)) != FileKind::regular) continue;
            remember_identity(name);
            add(FindingKind::orphan_file, name, 0, 0,
                shown(name) + " IS NOT NAMED BY ANY DESCRIPTION");
        }
    }

    // A drive folder that lies in the collection folder under a coin file's name cannot be
    // made: Archive fails there, and a backup leaves the drive out.
    void check_drive_name(const std::string& drive, char label) {
        if (!is_plain_name(drive) || named_.count(drive) == 0) return;
        add(FindingKind::drive_name_taken, drive, 0, 0,
            "COIN FILE " + shown(drive) + " HAS THE NAME OF DRIVE FOLDER " + label +
                ", SO NOTHING CAN BE ARCHIVED THERE; COPY IT WITH CREATE NEW FILE AND DELETE "
                "IT WITH DELETE ONE FILE, OR SET QUARVEL_DRIVE_" +
                label + " TO ANOTHER FOLDER");
    }

    void check_drive(const std::string& drive) {
        const std::string folder =
            !drive.empty() && drive.front() == '/' ? drive : path_in(dir_, drive);
        if (fs_.folder_state(folder) == FolderState::missing) return;
        const std::string index = path_in(folder, index_file_name);
        if (fs_.kind(index) == FileKind::missing) return;
        if (!readable_kind(index, index, 0, FindingKind::missing_file, "")) return;
        std::vector<FileDescription> entries;
        try {
            RecordFile f(fs_, index, description_size, Access::read_only);
            const int whole =
                static_cast<int>(std::min<std::uint64_t>(f.length() / description_size, 32767));
            const auto block = read_all(f, whole);
            for (int i = 0; i < whole; ++i)
                entries.push_back(decode_at<FileDescription, description_size>(block, i));
        } catch (const Error& e) {
            unreadable(index, 0, e);
            return;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            check_entry(folder, index, entries[i], static_cast<int>(i) + 1);
        }
    }

    void check_entry(const std::string& folder, const std::string& index, const FileDescription& d,
                     int n) {
        if (names_no_file(d.file_name)) return;
        const std::string at = "ARCHIVE ENTRY " + std::to_string(n);
        const std::string name = d.file_name.trimmed();
        if (!is_plain_name(name)) {
            add(FindingKind::bad_file_name, index, n, 0,
                at + ": FILE NAME \"" + shown(d.file_name.str()) +
                    "\" IS NOT A PLAIN COIN-FILE NAME");
            return;
        }
        const std::string copy = path_in(folder, name + std::string(copy_extension));
        if (!readable_kind(
                copy, copy, n, FindingKind::missing_archive_copy,
                at + " NAMES " + shown(name) + ", WHOSE COPY " + shown(copy) + " IS MISSING"))
            return;
        if (d.record_count < 0) {
            add(FindingKind::negative_count, copy, n, 0,
                at + ": RECORD COUNT " + std::to_string(d.record_count) + " IS BELOW 0");
            return;
        }
        try {
            RecordFile f(fs_, copy, coin_record_size, Access::read_only);
            const std::uint64_t held = f.length() / coin_record_size;
            if (static_cast<std::uint64_t>(d.record_count) > held) {
                add(FindingKind::count_past_file, copy, n, 0,
                    at + ": RECORD COUNT " + std::to_string(d.record_count) +
                        " BUT THE COPY HOLDS " + std::to_string(held) + " RECORDS");
            }
        } catch (const Error& e) {
            unreadable(copy, n, e);
        }
    }

    FileSystem& fs_;
    const std::string& dir_;
    // named_ holds the plain names the descriptions use, whether or not the files exist; listed_
    // holds the plain names found in the folder.
    std::set<std::string> named_, listed_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> identities_;
    // Each pair is the name first seen for a file, then the later name for it.
    std::vector<std::pair<std::string, std::string>> shared_;
    std::vector<Finding> found_;
};

}  // namespace

std::string_view kind_name(FindingKind kind) {
    switch (kind) {
        case FindingKind::master_missing:
            return "master_missing";
        case FindingKind::count_past_file:
            return "count_past_file";
        case FindingKind::negative_count:
            return "negative_count";
        case FindingKind::count_over_maximum:
            return "count_over_maximum";
        case FindingKind::data_past_count:
            return "data_past_count";
        case FindingKind::missing_file:
            return "missing_file";
        case FindingKind::not_regular_file:
            return "not_regular_file";
        case FindingKind::symlink:
            return "symlink";
        case FindingKind::bad_file_name:
            return "bad_file_name";
        case FindingKind::named_twice:
            return "named_twice";
        case FindingKind::orphan_file:
            return "orphan_file";
        case FindingKind::bad_grade:
            return "bad_grade";
        case FindingKind::not_finite:
            return "not_finite";
        case FindingKind::face_value_not_above_0:
            return "face_value_not_above_0";
        case FindingKind::missing_archive_copy:
            return "missing_archive_copy";
        case FindingKind::unreadable:
            return "unreadable";
        case FindingKind::too_long:
            return "too_long";
        case FindingKind::same_file:
            return "same_file";
        case FindingKind::drive_name_taken:
            return "drive_name_taken";
        case FindingKind::change_journal:
            return "change_journal";
        case FindingKind::unusual_grade:
            return "unusual_grade";
        case FindingKind::case_twin:
            return "case_twin";
    }
    return "unknown";
}

bool is_note(FindingKind kind) {
    // A new kind is not a note until it is added here.
    return kind == FindingKind::unusual_grade || kind == FindingKind::case_twin;
}

std::vector<Finding> check_collection(FileSystem& fs, const std::string& dir,
                                      const std::vector<std::string>& drive_folders) {
    // The temporary lives until the end of this statement, so its references to fs and dir hold
    // throughout the run.
    return Checker(fs, dir).run(drive_folders);
}

}  // namespace quarvel::data
