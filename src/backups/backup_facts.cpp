// The fact lines are read as strictly as the file lines: a hostile archive can put anything
// there, and only a known kind and plain numbers are taken; a line not understood is passed
// over, so that a later program's facts do not stop this one.
#include "backups/backup_facts.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "backups/archive_head.h"
#include "backups/backup_reader.h"
#include "backups/backups_folder.h"
#include "backups/job.h"
#include "rules/escaped_name.h"

namespace quarvel::backups {
namespace {

constexpr std::string_view fact_mark = "# ";
constexpr std::string_view kind_key = "kind: ";
constexpr std::string_view time_key = "time: ";
constexpr std::string_view modified_key = "modified: ";
// The longest MANIFEST read whole, as the archive reader holds it too.
constexpr std::size_t longest_manifest = 16u << 20;
// Enough of a MANIFEST for its kind and time, which come first.
constexpr std::size_t head_bytes = 4096;

struct Names {
    MadeBy made_by;
    std::string_view name;
};
constexpr Names names[] = {
    {MadeBy::quit, "quit"},
    {MadeBy::before_session, "before-session"},
    {MadeBy::before_change, "before-change"},
    {MadeBy::import, "import"},
    {MadeBy::restore_file, "restore-file"},
    {MadeBy::undo, "undo"},
    {MadeBy::revalue, "revalue"},
    {MadeBy::manual, "manual"},
};

template <typename T>
std::optional<T> number(std::string_view text) {
    T v{};
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// "SECONDS.NNNNNNNNN" (the fraction may be shorter, or missing).
std::optional<UtcNanos> moment(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::optional<std::int64_t> seconds = number<std::int64_t>(text.substr(0, point));
    if (!seconds || *seconds > INT64_MAX / nanos_per_second ||
        *seconds < INT64_MIN / nanos_per_second)
        return std::nullopt;
    std::int64_t nanos = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() || fraction.size() > 9 ||
            !std::all_of(fraction.begin(), fraction.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        nanos = *number<std::int64_t>(fraction);
        for (std::size_t i = fraction.size(); i < 9; ++i) nanos *= 10;
    }
    // The fraction counts forward from the second, before 1970 too.
    return *seconds * nanos_per_second + nanos;
}

std::string moment_text(UtcNanos t) {
    const std::int64_t seconds = seconds_of(t);
    std::string nanos = std::to_string(t - seconds * nanos_per_second);
    nanos.insert(0, 9 - nanos.size(), '0');
    return std::to_string(seconds) + "." + nanos;
}

std::string float_text(float f) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc{} ? std::string(buf, end) : std::string("nan");
}

// The totals' lines, by the names SnapshotTotals gives its fields.
struct TotalLine {
    std::string_view key;
    long collection::SnapshotTotals::*count;
    float collection::SnapshotTotals::*money;
};
constexpr TotalLine total_lines[] = {
    {"coin-files: ", &collection::SnapshotTotals::files, nullptr},
    {"records: ", &collection::SnapshotTotals::records, nullptr},
    {"blank-records: ", &collection::SnapshotTotals::blank_records, nullptr},
    {"coins: ", &collection::SnapshotTotals::coins, nullptr},
    {"cost: ", nullptr, &collection::SnapshotTotals::cost},
    {"value: ", nullptr, &collection::SnapshotTotals::value},
};

std::string fact(std::string_view key, const std::string& value) {
    return std::string(fact_mark) + std::string(key) + value + "\n";
}

// "NANOS  MEMBER", the member escaped as the file lines escape it.
std::optional<std::pair<std::string, std::int64_t>> modified_line(std::string_view text) {
    const std::size_t gap = text.find("  ");
    if (gap == std::string_view::npos || gap + 2 >= text.size()) return std::nullopt;
    const std::optional<std::int64_t> nanos = number<std::int64_t>(text.substr(0, gap));
    if (!nanos) return std::nullopt;
    return std::pair{std::string(text.substr(gap + 2)), *nanos};
}

// The kind a name gives a backup that records none.
MadeBy made_by_of_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::optional<BackupName> name =
        parse_backup_name(slash == std::string::npos ? path : path.substr(slash + 1));
    return name && name->kind == BackupKind::manual ? MadeBy::manual : MadeBy::quit;
}

ManifestSummary summary_of(const ArchiveHead& head, const ParsedFacts& parsed,
                           const std::string& path) {
    ManifestSummary s;
    s.kind_recorded = parsed.made_by.has_value();
    s.time_recorded = parsed.made.has_value();
    s.facts.made_by = parsed.made_by.value_or(made_by_of_name(path));
    s.facts.made = parsed.made.value_or(
        head.mtime > INT64_MAX / nanos_per_second ? INT64_MAX : head.mtime * nanos_per_second);
    s.facts.totals = parsed.totals;
    return s;
}

ArchiveHead manifest_head(data::FileSystem& fs, const std::string& path, std::size_t most) {
    try {
        ArchiveHead head = read_archive_head(fs, path, path, most);
        if (head.member != manifest_name) refuse(path, "no MANIFEST at its start");
        return head;
    } catch (const Refusal& r) {
        throw Error{Kind::damaged, r.message};
    } catch (const Error&) {
        throw;  // already says which backup and why
    } catch (const data::Error& f) {
        failed(path, f);
    }
}

}  // namespace

std::string_view made_by_name(MadeBy m) {
    for (const Names& n : names) {
        if (n.made_by == m) return n.name;
    }
    return "manual";
}

std::optional<MadeBy> made_by_of(std::string_view name) {
    for (const Names& n : names) {
        if (n.name == name) return n.made_by;
    }
    return std::nullopt;
}

std::string manifest_text(const std::vector<Listed>& files, const BackupFacts& facts) {
    std::string m = fact(kind_key, std::string(made_by_name(facts.made_by)));
    m += fact(time_key, moment_text(facts.made));
    if (facts.totals) {
        for (const TotalLine& t : total_lines) {
            m += fact(t.key, t.count ? std::to_string((*facts.totals).*t.count)
                                     : float_text((*facts.totals).*t.money));
        }
    }
    for (const Listed& f : files) {
        if (f.modified_ns)
            m += fact(modified_key,
                      std::to_string(*f.modified_ns) + "  " + rules::escaped_text(f.member));
        m += manifest_text({f});
    }
    return m;
}

ParsedFacts parse_facts(std::string_view manifest) {
    ParsedFacts p;
    collection::SnapshotTotals totals;
    std::size_t totals_seen = 0;
    for (std::size_t start = 0; start < manifest.size();) {
        std::size_t end = manifest.find('\n', start);
        if (end == std::string_view::npos) end = manifest.size();
        std::string_view line = manifest.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(fact_mark)) continue;
        line.remove_prefix(fact_mark.size());
        if (line.starts_with(kind_key) && !p.made_by) {
            p.made_by = made_by_of(line.substr(kind_key.size()));
        } else if (line.starts_with(time_key) && !p.made) {
            p.made = moment(line.substr(time_key.size()));
        } else if (line.starts_with(modified_key)) {
            if (auto m = modified_line(line.substr(modified_key.size())))
                p.modified.push_back(std::move(*m));
        } else {
            for (const TotalLine& t : total_lines) {
                if (!line.starts_with(t.key)) continue;
                const std::string_view value = line.substr(t.key.size());
                if (t.count) {
                    const auto n = number<long>(value);
                    if (!n) break;
                    totals.*t.count = *n;
                } else {
                    const auto f = number<float>(value);
                    if (!f) break;
                    totals.*t.money = *f;
                }
                ++totals_seen;
                break;
            }
        }
    }
    // All of them or none: a part of the totals is no total.
    if (totals_seen == std::size(total_lines)) p.totals = totals;
    return p;
}

ManifestSummary read_manifest_summary(data::FileSystem& fs, const std::string& path) {
    return without_abort("read the backup", [&] {
        const ArchiveHead head = manifest_head(fs, path, longest_manifest);
        if (head.size > longest_manifest)
            throw Error{Kind::damaged, path + ": MANIFEST is not a list quarvel backup writes"};
        const ParsedFacts parsed = parse_facts(head.data);
        ManifestSummary s = summary_of(head, parsed, path);
        try {
            s.files = parse_manifest(head.data, path);
        } catch (const Refusal& r) {
            throw Error{Kind::damaged, r.message};
        }
        std::map<std::string, std::optional<std::int64_t>> modified;
        for (const auto& [member, nanos] : parsed.modified) {
            // A member given twice is not trusted either time.
            const std::string name = unescaped_member(member);
            if (!modified.emplace(name, nanos).second) modified[name] = std::nullopt;
        }
        for (Listed& f : s.files) {
            const auto at = modified.find(f.member);
            if (at != modified.end()) f.modified_ns = at->second;
        }
        return s;
    });
}

ManifestSummary read_manifest_head(data::FileSystem& fs, const std::string& path) {
    const ArchiveHead head = manifest_head(fs, path, head_bytes);
    // The head may end inside a line; only the lines before it are whole.
    std::string_view whole = head.data;
    if (head.data.size() < head.size) whole = whole.substr(0, whole.rfind('\n') + 1);
    return summary_of(head, parse_facts(whole), path);
}

}  // namespace quarvel::backups
