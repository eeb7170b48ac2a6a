// Backups are told apart by name alone, so a listing or a pruning needs no index that could
// fall out of step with the folder; every listed backup is read back to say what it holds.
#include "backups/backups_folder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>

#include "backups/backup_facts.h"
#include "backups/backup_reader.h"
#include "backups/job.h"
#include "backups/rotation.h"
#include "backups/sha256.h"
#include "data/failure.h"
#include "data/private_folder.h"

namespace quarvel::backups {
namespace {

constexpr std::string_view prefix = "quarvel-backup-";
constexpr std::string_view suffix = ".tar.gz";
constexpr std::string_view manual_mark = "-manual";
// A folder name holds at most 255 bytes; the hash and the dash need 9.
constexpr std::size_t longest_base = 200;

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string failure_reason(const data::Error& f) {
    return data::describe(f);
}

// Newest first: by time, then by the serial within a second.
bool newer(const BackupName& a, const BackupName& b) {
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    if (a.serial != b.serial) return a.serial > b.serial;
    return a.kind == BackupKind::manual && b.kind == BackupKind::quit;
}

// The backups among `names`, newest first.
std::vector<std::pair<BackupName, std::string>> backups_among(
    const std::vector<std::string>& names) {
    std::vector<std::pair<BackupName, std::string>> found;
    for (const std::string& n : names) {
        if (auto parsed = parse_backup_name(n)) found.emplace_back(*parsed, n);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return newer(a.first, b.first); });
    return found;
}

// A message from the archive code starts with the path it concerns; the listing names the
// path already.
std::string without_path(const std::string& message, const std::string& path) {
    const std::string lead = path + ": ";
    return message.starts_with(lead) ? message.substr(lead.size()) : message;
}

}  // namespace

std::int64_t seconds_of_stamp(const std::string& s) {
    const auto part = [&](std::size_t at, std::size_t n) {
        int v = 0;
        std::from_chars(s.data() + at, s.data() + at + n, v);
        return v;
    };
    std::tm local{};
    local.tm_year = part(0, 4) - 1900;
    local.tm_mon = part(4, 2) - 1;
    local.tm_mday = part(6, 2);
    local.tm_hour = part(8, 2);
    local.tm_min = part(10, 2);
    local.tm_sec = part(12, 2);
    local.tm_isdst = -1;  // the zone's own rule for that day
    return static_cast<std::int64_t>(std::mktime(&local));
}

std::vector<std::string> names_in(data::FileSystem& fs, const std::string& folder) {
    if (fs.kind(folder) != data::FileKind::directory) return {};
    return fs.list_folder(folder);
}

std::string backups_folder_name(const std::string& real_collection_path) {
    const std::size_t slash = real_collection_path.find_last_of('/');
    std::string base =
        slash == std::string::npos ? real_collection_path : real_collection_path.substr(slash + 1);
    if (base.empty()) base = "root";
    // Control characters would reach the terminal in every message that names the folder.
    for (char& c : base) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '_';
    }
    if (base.size() > longest_base) {
        std::size_t cut = longest_base;
        // Cut before a UTF-8 continuation byte would leave half a character.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80) --cut;
        base.resize(cut);
    }
    return base + "-" + sha256_hex(real_collection_path).substr(0, 8);
}

std::string backups_folder(const data::Environment& env, const std::string& collection) {
    const std::string root = data::backups_root(data::read_settings(env));
    try {
        return root + "/" + backups_folder_name(data::real_path(collection));
    } catch (const data::Error& f) {
        throw Error{Kind::io,
                    "cannot tell where the backups of " + collection + " go: " + failure_reason(f)};
    }
}

void make_backups_folder(const std::string& folder, const std::string& collection) {
    try {
        const std::string real_collection = data::real_path(collection);
        const std::string real_folder = data::real_path(folder);
        // A backup inside the folder it protects is lost with it, and would be backed up
        // into the next one.
        if (real_folder == real_collection || real_folder.starts_with(real_collection + "/")) {
            throw Error{Kind::taken, "the backups folder " + folder +
                                         " is inside the collection folder " + real_collection +
                                         "; set XDG_DATA_HOME to a folder outside it"};
        }
        data::make_private_folder(data::folder_of(folder));
        data::make_private_folder(folder);
    } catch (const Error&) {
        throw;
    } catch (const data::Error& f) {
        if (f.errno_value == ENOTDIR) throw Error{Kind::io, f, f.path};
        throw Error{Kind::io,
                    "cannot make the backups folder " + folder + ": " + failure_reason(f)};
    }
}

bool open_backups_folder(const std::string& folder) {
    try {
        return data::require_private_folder(data::folder_of(folder)) &&
               data::require_private_folder(folder);
    } catch (const data::Error& f) {
        if (f.errno_value == ENOTDIR) throw Error{Kind::io, f, f.path};
        throw Error{Kind::io,
                    "cannot read the backups folder " + folder + ": " + failure_reason(f)};
    }
}

std::string no_backups(const std::string& collection, const std::string& folder) {
    const std::string root = data::folder_of(folder);
    return "no backups of " + collection + " in " + folder +
           "; the backups of every collection are kept in " + root + ", a folder each (ls " + root +
           " lists them)";
}

std::optional<BackupName> parse_backup_name(std::string_view name) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // YYYYMMDD-HHMMSS, then -manual, then -N.
    if (rest.size() < 15 || rest[8] != '-' || !all_digits(rest.substr(0, 8)) ||
        !all_digits(rest.substr(9, 6)))
        return std::nullopt;
    BackupName parsed{BackupKind::quit,
                      std::string(rest.substr(0, 8)) + std::string(rest.substr(9, 6))};
    rest.remove_prefix(15);
    if (rest.starts_with(manual_mark)) {
        parsed.kind = BackupKind::manual;
        rest.remove_prefix(manual_mark.size());
    }
    if (rest.empty()) return parsed;
    // "-2" and on, written without leading zeros: any other spelling is someone else's name.
    if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0' || !all_digits(rest.substr(1)))
        return std::nullopt;
    const auto [end, ec] =
        std::from_chars(rest.data() + 1, rest.data() + rest.size(), parsed.serial);
    if (ec != std::errc{} || end != rest.data() + rest.size() || parsed.serial < 2)
        return std::nullopt;
    return parsed;
}

std::string backup_file_name(const BackupName& name) {
    std::string out(prefix);
    out += name.stamp.substr(0, 8) + "-" + name.stamp.substr(8);
    if (name.kind == BackupKind::manual) out += manual_mark;
    if (name.serial > 1) out += "-" + std::to_string(name.serial);
    out += suffix;
    return out;
}

std::string free_backup_name(BackupKind kind, std::time_t when,
                             const std::vector<std::string>& taken) {
    const std::tm* local = std::localtime(&when);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", local);
    BackupName name{kind, stamp};
    // Past the highest number of that second, never into a gap an old one left: the numbers
    // are what orders backups within a second, and a new one must not sort as the oldest.
    constexpr std::string_view partial = ".partial";
    for (std::string_view t : taken) {
        if (t.ends_with(partial)) t.remove_suffix(partial.size());
        const auto parsed = parse_backup_name(t);
        if (parsed && parsed->kind == kind && parsed->stamp == name.stamp &&
            parsed->serial >= name.serial)
            name.serial = parsed->serial + 1;
    }
    return backup_file_name(name);
}

std::vector<ListedBackup> list_backups(data::FileSystem& fs, const std::string& folder) {
    std::vector<ListedBackup> out;
    if (!open_backups_folder(folder)) return out;
    for (const auto& [parsed, name] : backups_among(names_in(fs, folder))) {
        ListedBackup b;
        const std::string& s = parsed.stamp;
        b.when = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " +
                 s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2);
        b.path = data::path_in(folder, name);
        // A link or a folder of a backup's name is nobody's backup; it is not followed.
        if (fs.kind(b.path) != data::FileKind::regular) continue;
        try {
            b.bytes = data::length_of(fs, b.path);
            b.files = verify_backup(fs, b.path);
        } catch (const data::Error& e) {
            b.fault = without_path(failure_reason(e), b.path);
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<FolderBackup> backups_in(data::FileSystem& fs, const std::string& folder) {
    std::vector<FolderBackup> out;
    if (!open_backups_folder(folder)) return out;
    // By the time recorded inside each, as restore --latest and the pruning order them: a
    // change of zone or of summer time, or a clock set back, puts the names out of order. One
    // whose start does not read keeps the time of its name.
    std::vector<std::pair<std::int64_t, FolderBackup>> dated;
    for (auto& [parsed, name] : backups_among(names_in(fs, folder))) {
        std::string path = data::path_in(folder, name);
        if (fs.kind(path) != data::FileKind::regular) continue;
        std::int64_t made = 0;
        try {
            made = read_manifest_head(fs, path).facts.made;
        } catch (const data::Error&) {
            made = seconds_of_stamp(parsed.stamp) * nanos_per_second;
        }
        dated.push_back({made, {parsed, std::move(path)}});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& d : dated) out.push_back(std::move(d.second));
    return out;
}

std::string listing_line(const ListedBackup& b) {
    std::string line = b.when + "  ";
    line += b.files ? std::to_string(*b.files) + " files" : std::string("? files");
    line += "  " + std::to_string(b.bytes) + " bytes  " + b.path;
    if (!b.files) line += "  (damaged: " + b.fault + ")";
    return line;
}

std::string manual_backup_path(const data::Environment& env, const std::string& collection) {
    const std::string folder = backups_folder(env, collection);
    make_backups_folder(folder, collection);
    auto fs = data::make_posix_file_system();
    return data::path_in(
        folder, free_backup_name(BackupKind::manual, std::time(nullptr), names_in(*fs, folder)));
}

std::string latest_backup(const data::Environment& env, const std::string& collection) {
    const std::string folder = backups_folder(env, collection);
    auto fs = data::make_posix_file_system();
    if (open_backups_folder(folder)) {
        // By the time recorded inside: a clock set back or a change of zone puts the names
        // out of order.
        const std::vector<DatedBackup> dated = backups_by_time(*fs, folder);
        if (!dated.empty()) return dated.front().path;
        // None whose start reads: the newest by name, for restore to say what is wrong.
        for (const auto& [parsed, name] : backups_among(names_in(*fs, folder))) {
            std::string path = data::path_in(folder, name);
            if (fs->kind(path) == data::FileKind::regular) return path;
        }
    }
    throw Error{Kind::io, no_backups(collection, folder)};
}

}  // namespace quarvel::backups
