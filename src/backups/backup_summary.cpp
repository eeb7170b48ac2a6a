// The figures of the backups in a folder, read from each archive; the listing, diff and
// history all take them from backup_summary(), so that reading them from the MANIFESTs alone
// is a change in one place.
#include "backups/backup_summary.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "backups/job.h"
#include "data/failure.h"

namespace quarvel::backups {
namespace {

std::string without_path(const std::string& message, const std::string& path) {
    const std::string lead = path + ": ";
    return message.starts_with(lead) ? message.substr(lead.size()) : message;
}

// A file's rows of a diff: what `quarvel backups` shows under each backup.
std::vector<collection::DiffRow> file_rows(const collection::Snapshot& older,
                                           const collection::Snapshot& newer) {
    std::vector<collection::DiffRow> rows = collection::diff_snapshots(older, newer);
    std::erase_if(rows,
                  [](const collection::DiffRow& r) { return !collection::is_file_row(r.kind); });
    return rows;
}

}  // namespace

std::string kind_of_name(const BackupName& name) {
    return name.kind == BackupKind::manual ? "manual" : "quit";
}

std::int64_t time_of_name(const BackupName& name) {
    return seconds_of_stamp(name.stamp);
}

SummaryRead backup_summary(data::FileSystem& fs, const FolderBackup& backup) {
    SummaryRead read;
    BackupSummary& s = read.summary;
    s.path = backup.path;
    s.kind = kind_of_name(backup.name);
    s.recorded = time_of_name(backup.name);
    try {
        s.bytes = data::length_of(fs, backup.path);
        BackupState state = read_backup_state(fs, backup.path);
        if (state.facts.kind) s.kind = *state.facts.kind;
        if (state.facts.time) s.recorded = *state.facts.time;
        s.files = state.files;
        s.totals = collection::totals_of(state.snapshot);
        read.state = std::move(state.snapshot);
    } catch (const data::Error& e) {
        s.fault = without_path(data::describe(e), backup.path);
    }
    return read;
}

std::vector<ListedSummary> summarize_backups(data::FileSystem& fs, const std::string& folder) {
    const std::vector<FolderBackup> found = backups_in(fs, folder);
    std::vector<ListedSummary> out(found.size());
    std::optional<collection::Snapshot> before;
    // Oldest first, so that each is compared with the one before it and only those two
    // states are held.
    for (std::size_t i = found.size(); i-- > 0;) {
        SummaryRead read = backup_summary(fs, found[i]);
        out[i].summary = std::move(read.summary);
        if (!read.state) continue;
        if (before) out[i].changes = file_rows(*before, *read.state);
        before = std::move(read.state);
    }
    return out;
}

std::vector<collection::HistoryDay> folder_history(
    data::FileSystem& fs, const std::string& folder,
    const std::function<void(const BackupSummary& damaged)>& damaged) {
    std::vector<collection::BackupTotals> totals;
    for (const FolderBackup& b : backups_in(fs, folder)) {
        const SummaryRead read = backup_summary(fs, b);
        if (read.summary.files) {
            totals.push_back({read.summary.recorded, read.summary.totals});
        } else {
            damaged(read.summary);
        }
    }
    // backups_in() gives the newest first, history_days() takes the later of two backups
    // recorded in one second: an undo made in the second of the import it undoes must stand
    // for the day, not the import.
    std::reverse(totals.begin(), totals.end());
    return collection::history_days(totals, local_utc_offset());
}

std::uint64_t folder_bytes(data::FileSystem& fs, const std::string& folder) {
    std::uint64_t total = 0;
    for (const std::string& name : names_in(fs, folder)) {
        const std::string path = data::path_in(folder, name);
        try {
            if (fs.kind(path) == data::FileKind::regular) total += data::length_of(fs, path);
        } catch (const data::Error&) {
            // Gone since the folder was listed, or unreadable: it takes nothing we can tell.
        }
    }
    return total;
}

std::string backup_argument(data::FileSystem& fs, const std::string& folder,
                            const std::string& argument) {
    const bool number =
        !argument.empty() &&
        std::all_of(argument.begin(), argument.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!number) return argument;
    const std::vector<FolderBackup> found = backups_in(fs, folder);
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), n);
    if (ec == std::errc{} && end == argument.data() + argument.size() && n >= 1 &&
        n <= found.size())
        return found[n - 1].path;
    if (found.empty()) throw Error{Kind::io, "no backups in " + folder};
    throw Error{Kind::io, "no backup " + argument + " in " + folder + ": it holds " +
                              std::to_string(found.size()) +
                              (found.size() == 1 ? " backup" : " backups") +
                              " (name a file called " + argument + " as ./" + argument + ")"};
}

std::string local_time_text(std::int64_t utc_seconds) {
    const std::time_t t = static_cast<std::time_t>(utc_seconds);
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return std::to_string(utc_seconds) + " s (no calendar day)";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

collection::UtcOffset local_utc_offset() {
    return [](std::int64_t utc_seconds) -> std::int64_t {
        const std::time_t t = static_cast<std::time_t>(utc_seconds);
        const std::tm* local = std::localtime(&t);
        if (local == nullptr) return 0;
        // The local wall clock read as if it were UTC, less the instant itself.
        using namespace std::chrono;
        const sys_days day = year_month_day{
            year{local->tm_year + 1900}, month{static_cast<unsigned>(local->tm_mon + 1)},
            std::chrono::day{static_cast<unsigned>(local->tm_mday)}};
        const std::int64_t wall = std::int64_t{day.time_since_epoch().count()} * 86400 +
                                  std::int64_t{local->tm_hour} * 3600 +
                                  std::int64_t{local->tm_min} * 60 + local->tm_sec;
        return wall - utc_seconds;
    };
}

}  // namespace quarvel::backups
