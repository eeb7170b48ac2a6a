// Kept by reason rather than by counting down a list: a backup stays when any rule keeps it,
// so a rule can only ever keep more.
#include "backups/rotation.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "backups/job.h"

namespace quarvel::backups {
namespace {

long day_number(const CivilDate& d) {
    using namespace std::chrono;
    return static_cast<long>(
        sys_days{year{d.year} / month{d.month} / day{d.day}}.time_since_epoch().count());
}

long month_number(const CivilDate& d) {
    return static_cast<long>(d.year) * 12 + static_cast<long>(d.month) - 1;
}

// Whether `n` lies in the `span` units ending at one of the references.
bool within(long n, int span, long first_reference, long second_reference) {
    const auto in = [&](long ref) { return n <= ref && n > ref - span; };
    return in(first_reference) || in(second_reference);
}

}  // namespace

CivilDate local_date(std::int64_t utc_seconds) {
    const std::time_t t = static_cast<std::time_t>(utc_seconds);
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return {};
    return {local->tm_year + 1900, static_cast<unsigned>(local->tm_mon + 1),
            static_cast<unsigned>(local->tm_mday)};
}

bool newer_backup(const DatedBackup& a, const DatedBackup& b) {
    if (a.made != b.made) return a.made > b.made;
    if (a.name.stamp != b.name.stamp) return a.name.stamp > b.name.stamp;
    if (a.name.serial != b.name.serial) return a.name.serial > b.name.serial;
    // The listing's order: at one second and serial the manual backup before the Quit one.
    if (a.name.kind != b.name.kind) return a.name.kind == BackupKind::manual;
    return a.file > b.file;
}

std::vector<DatedBackup> backups_by_time(data::FileSystem& fs, const std::string& folder) {
    std::vector<DatedBackup> out;
    for (const std::string& file : names_in(fs, folder)) {
        const std::optional<BackupName> name = parse_backup_name(file);
        if (!name) continue;
        DatedBackup b{*name, file, data::path_in(folder, file)};
        // A link or a folder of a backup's name is nobody's backup; it is not followed.
        if (fs.kind(b.path) != data::FileKind::regular) continue;
        try {
            const ManifestSummary head = read_manifest_head(fs, b.path);
            b.made_by = head.facts.made_by;
            b.made = head.facts.made;
        } catch (const Error&) {
            continue;
        } catch (const data::Error&) {
            continue;
        }
        b.removable = name->kind == BackupKind::quit && is_automatic(b.made_by);
        out.push_back(std::move(b));
    }
    std::sort(out.begin(), out.end(), newer_backup);
    return out;
}

std::vector<std::string> backups_to_remove(std::vector<DatedBackup> backups, std::size_t keep,
                                           UtcNanos now, const std::string& just_made,
                                           const Calendar& calendar) {
    std::sort(backups.begin(), backups.end(), newer_backup);
    if (backups.empty()) return {};
    const long today = day_number(calendar(seconds_of(now)));
    const long this_month = month_number(calendar(seconds_of(now)));
    const CivilDate newest = calendar(seconds_of(backups.front().made));
    std::size_t counted = 0;
    std::set<long> days, months;
    std::vector<const DatedBackup*> removed;
    for (const DatedBackup& b : backups) {
        if (!b.removable) continue;
        const CivilDate d = calendar(seconds_of(b.made));
        const long day = day_number(d), month = month_number(d);
        bool kept = b.file == just_made;
        if (counted < keep) {
            ++counted;
            kept = true;
        }
        if (within(day, kept_days, today, day_number(newest)) && days.insert(day).second)
            kept = true;
        if (within(month, kept_months, this_month, month_number(newest)) &&
            months.insert(month).second)
            kept = true;
        if (!kept) removed.push_back(&b);
    }
    std::vector<std::string> out;
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) out.push_back((*it)->file);
    return out;
}

}  // namespace quarvel::backups
