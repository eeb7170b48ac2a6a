// The diff of two collection states: files by name, records by their contents.
#include "collection/collection_diff.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>
#include <utility>

#include "collection/value_report.h"
#include "rules/cp437.h"
#include "rules/escaped_name.h"

namespace quarvel::collection {
namespace {

// Code page 437 as UTF-8, trailing blanks (and the zero bytes a field read past the end of
// a file holds) cut; other bytes below 32 show as blanks, never as control codes.
std::string text_of(std::string_view cp437) {
    std::size_t n = cp437.size();
    while (n > 0 && static_cast<unsigned char>(cp437[n - 1]) <= ' ') --n;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        rules::append_utf8(out, rules::cp437_to_unicode(static_cast<std::uint8_t>(cp437[i])));
    return out;
}

template <std::size_t N>
std::string text_of(const data::FixedText<N>& t) {
    return text_of(t.view());
}

std::string describe(const data::FileDescription& d) {
    std::string denomination = text_of(d.denomination), series = text_of(d.variety);
    if (denomination.empty()) return series;
    if (series.empty()) return denomination;
    return denomination + ' ' + series;
}

// As the value report rounds it (2.675 is 2.68), so a diff's amounts are the ones stats and
// the screens show.
std::string money(float v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    return money_text(v);
}

// The shortest text that reads back as `v`.
std::string exact(float v) {
    if (!std::isfinite(v)) return money(v);
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Two amounts that differ, as texts that show they differ: two decimals where those differ,
// else every digit.
std::pair<std::string, std::string> amounts(float before, float after) {
    std::string b = money(before), a = money(after);
    if (b == a) b = exact(before), a = exact(after);
    return {b, a};
}

DiffRow row_of(DiffKind kind, std::string file, std::string description) {
    DiffRow row;
    row.kind = kind;
    row.file = std::move(file);
    row.description = std::move(description);
    return row;
}

DiffRow record_row(DiffKind kind, const std::string& file, const std::string& description,
                   int number, const data::CoinRecord& r) {
    DiffRow row = row_of(kind, file, description);
    row.record = number;
    row.date = text_of(r.date);
    row.variety = text_of(r.variety);
    row.grade = text_of(r.grade);
    row.quantity = std::to_string(r.quantity);
    row.cost = money(r.cost);
    row.value = money(r.value);
    return row;
}

void add_field(std::vector<DiffRow>& rows, const DiffRow& base, std::string field,
               std::string before, std::string after) {
    DiffRow row = base;
    row.field = std::move(field);
    row.before = std::move(before);
    row.after = std::move(after);
    rows.push_back(std::move(row));
}

// One row per field that differs between two records taken as one.
void changed_fields(std::vector<DiffRow>& rows, const DiffRow& base, const data::CoinRecord& o,
                    const data::CoinRecord& n) {
    if (o.date != n.date) add_field(rows, base, "date", text_of(o.date), text_of(n.date));
    if (o.variety != n.variety)
        add_field(rows, base, "variety", text_of(o.variety), text_of(n.variety));
    if (o.grade != n.grade) add_field(rows, base, "grade", text_of(o.grade), text_of(n.grade));
    if (o.quantity != n.quantity)
        add_field(rows, base, "quantity", std::to_string(o.quantity), std::to_string(n.quantity));
    if (!same_bits(o.cost, n.cost)) {
        auto [b, a] = amounts(o.cost, n.cost);
        add_field(rows, base, "cost", std::move(b), std::move(a));
    }
    if (!same_bits(o.value, n.value)) {
        auto [b, a] = amounts(o.value, n.value);
        add_field(rows, base, "value", std::move(b), std::move(a));
    }
}

void description_fields(std::vector<DiffRow>& rows, const DiffRow& base,
                        const data::FileDescription& o, const data::FileDescription& n) {
    if (o.denomination != n.denomination) {
        add_field(rows, base, "denomination", text_of(o.denomination), text_of(n.denomination));
    }
    if (o.variety != n.variety)
        add_field(rows, base, "series", text_of(o.variety), text_of(n.variety));
    if (!same_bits(o.face_value, n.face_value))
        add_field(rows, base, "face value", exact(o.face_value), exact(n.face_value));
    if (o.first_year != n.first_year)
        add_field(rows, base, "first year", text_of(o.first_year), text_of(n.first_year));
}

using Key = data::CoinRecord::Bytes;

// Byte for byte, so that a value that is not a number equals itself and 0 differs from -0.
bool same_records(const std::vector<data::CoinRecord>& a, const std::vector<data::CoinRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].encode() != b[i].encode()) return false;
    return true;
}
using DateVariety = std::pair<data::FixedText<8>, data::FixedText<20>>;

// The pairs of older and newer record places (from 0) that the matching steps find, and what
// is left on each side.
struct Matching {
    std::vector<std::pair<std::size_t, std::size_t>> same, changed;
    std::vector<std::size_t> blanked, removed, added;
};

// The non-blank records of `records` from place `from` on, sorted by their bytes and then
// their place.
std::vector<std::pair<Key, std::size_t>> keyed(const std::vector<data::CoinRecord>& records,
                                               std::size_t from) {
    std::vector<std::pair<Key, std::size_t>> out;
    out.reserve(records.size() - from);
    for (std::size_t i = from; i < records.size(); ++i)
        if (!records[i].is_blank()) out.emplace_back(records[i].encode(), i);
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
        const int c = std::memcmp(x.first.data(), y.first.data(), x.first.size());
        return c != 0 ? c < 0 : x.second < y.second;
    });
    return out;
}

// Step 1, equal in every byte, first with first, into m.same; what is left on each side, by
// place. Where both files begin alike the records pair place by place, which is what first
// with first gives there; the rest are paired along the two sorted lists.
void match_exact(const std::vector<data::CoinRecord>& older,
                 const std::vector<data::CoinRecord>& newer, Matching& m,
                 std::vector<std::size_t>& old_left, std::vector<std::size_t>& new_left) {
    std::size_t common = 0;
    while (common < older.size() && common < newer.size() &&
           older[common].encode() == newer[common].encode()) {
        if (!older[common].is_blank()) m.same.emplace_back(common, common);
        ++common;
    }
    const auto old_keys = keyed(older, common), new_keys = keyed(newer, common);
    const auto before = [](const Key& x, const Key& y) {
        return std::memcmp(x.data(), y.data(), x.size()) < 0;
    };
    std::size_t a = 0, b = 0;
    while (a < old_keys.size() || b < new_keys.size()) {
        if (b == new_keys.size() ||
            (a < old_keys.size() && before(old_keys[a].first, new_keys[b].first))) {
            old_left.push_back(old_keys[a++].second);
        } else if (a == old_keys.size() || before(new_keys[b].first, old_keys[a].first)) {
            new_left.push_back(new_keys[b++].second);
        } else {
            m.same.emplace_back(old_keys[a++].second, new_keys[b++].second);
        }
    }
    std::sort(old_left.begin(), old_left.end());
    std::sort(new_left.begin(), new_left.end());
}

// `newer_count` counts the newer records past the end of its file too, which are blank.
Matching match_records(const std::vector<data::CoinRecord>& older,
                       const std::vector<data::CoinRecord>& newer, std::size_t newer_count) {
    Matching m;
    std::vector<std::size_t> old_left, new_left;
    match_exact(older, newer, m, old_left, new_left);

    // 2. Blanked where it stood.
    std::vector<std::size_t> still;
    for (std::size_t i : old_left) {
        if (i < newer.size() ? newer[i].is_blank() : i < newer_count) {
            m.blanked.push_back(i);
        } else {
            still.push_back(i);
        }
    }
    old_left.swap(still);

    // 3. The same date and variety, first with first.
    std::map<DateVariety, std::deque<std::size_t>> by_name;
    for (std::size_t j : new_left) by_name[{newer[j].date, newer[j].variety}].push_back(j);
    std::vector<bool> new_taken(newer.size(), false);
    still.clear();
    for (std::size_t i : old_left) {
        const auto it = by_name.find({older[i].date, older[i].variety});
        if (it == by_name.end() || it->second.empty()) {
            still.push_back(i);
            continue;
        }
        m.changed.emplace_back(i, it->second.front());
        new_taken[it->second.front()] = true;
        it->second.pop_front();
    }
    old_left.swap(still);

    // 4. The same place, with the date or the variety unchanged.
    std::vector<bool> new_free(newer.size(), false);
    for (std::size_t j : new_left) new_free[j] = !new_taken[j];
    for (std::size_t i : old_left) {
        if (i < newer.size() && new_free[i] &&
            (older[i].date == newer[i].date || older[i].variety == newer[i].variety)) {
            m.changed.emplace_back(i, i);
            new_free[i] = false;
        } else {
            m.removed.push_back(i);
        }
    }
    // 5. The rest.
    for (std::size_t j : new_left)
        if (new_free[j]) m.added.push_back(j);
    return m;
}

// The rows of one coin file found in both states.
void diff_file(std::vector<DiffRow>& rows, const SnapshotFile& o, const SnapshotFile& n) {
    const std::string file = text_of(n.name);
    const std::string description = describe(n.described);
    description_fields(rows, row_of(DiffKind::description_changed, file, description), o.described,
                       n.described);
    if (o.record_count == n.record_count && same_records(o.records, n.records)) return;
    const Matching m =
        match_records(o.records, n.records, static_cast<std::size_t>(n.record_count));
    if (m.changed.empty() && m.blanked.empty() && m.removed.empty() && m.added.empty()) {
        bool moved = o.record_count != n.record_count;
        for (const auto& [i, j] : m.same) moved = moved || i != j;
        if (moved) rows.push_back(row_of(DiffKind::file_sorted, file, description));
        return;
    }
    DiffRow summary = row_of(DiffKind::file_changed, file, description);
    summary.added = static_cast<int>(m.added.size());
    summary.removed = static_cast<int>(m.removed.size());
    summary.changed = static_cast<int>(m.changed.size());
    summary.blanked = static_cast<int>(m.blanked.size());
    rows.push_back(summary);

    // By record number; at one number the removed record first.
    std::vector<std::tuple<std::size_t, int, std::vector<DiffRow>>> records;
    auto add = [&](std::size_t place, int order, std::vector<DiffRow> r) {
        records.emplace_back(place, order, std::move(r));
    };
    for (std::size_t i : m.removed) {
        add(i, 0,
            {record_row(DiffKind::record_removed, file, description, static_cast<int>(i) + 1,
                        o.records[i])});
    }
    for (std::size_t i : m.blanked) {
        add(i, 1,
            {record_row(DiffKind::record_blanked, file, description, static_cast<int>(i) + 1,
                        o.records[i])});
    }
    for (const auto& [i, j] : m.changed) {
        std::vector<DiffRow> fields;
        changed_fields(fields,
                       record_row(DiffKind::record_changed, file, description,
                                  static_cast<int>(j) + 1, n.records[j]),
                       o.records[i], n.records[j]);
        add(j, 1, std::move(fields));
    }
    for (std::size_t j : m.added) {
        add(j, 1,
            {record_row(DiffKind::record_added, file, description, static_cast<int>(j) + 1,
                        n.records[j])});
    }
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (auto& [place, order, r] : records)
        for (DiffRow& row : r) rows.push_back(std::move(row));
}

DiffRow whole_file(DiffKind kind, const SnapshotFile& f) {
    DiffRow row = row_of(kind, text_of(f.name), describe(f.described));
    row.records = f.record_count;
    return row;
}

// "1 record", "37 records".
std::string counted(int n, std::string_view what) {
    return std::to_string(n) + ' ' + std::string(what) + (n == 1 ? "" : "s");
}

std::string change_text(const DiffRow& r) {
    const auto quoted = [](const std::string& t) {
        return t.empty() || t.find(' ') != std::string::npos ? '"' + t + '"' : t;
    };
    return r.field + ' ' + quoted(r.before) + " -> " + quoted(r.after);
}

std::string record_contents(const DiffRow& r) {
    std::string out;
    if (!r.grade.empty()) out += "grade " + r.grade + ", ";
    return out + "quantity " + r.quantity + ", cost " + r.cost + ", value " + r.value;
}

std::string file_head(char mark, const DiffRow& r) {
    std::string line = std::string(1, mark) + ' ' + r.file;
    if (!r.description.empty()) line += "  " + r.description;
    return line + "  ";
}

std::string record_head(const DiffRow& r) {
    std::string line = r.file + "  #" + std::to_string(r.record) + "  " + r.date;
    if (!r.variety.empty()) line += "  " + r.variety;
    return line + "  ";
}

}  // namespace

std::string_view kind_name(DiffKind kind) {
    switch (kind) {
        case DiffKind::file_added:
            return "file_added";
        case DiffKind::file_removed:
            return "file_removed";
        case DiffKind::description_changed:
            return "description_changed";
        case DiffKind::file_changed:
            return "file_changed";
        case DiffKind::file_sorted:
            return "file_sorted";
        case DiffKind::record_added:
            return "record_added";
        case DiffKind::record_removed:
            return "record_removed";
        case DiffKind::record_changed:
            return "record_changed";
        case DiffKind::record_blanked:
            return "record_blanked";
    }
    return "unknown";
}

bool is_file_row(DiffKind kind) {
    switch (kind) {
        case DiffKind::file_added:
        case DiffKind::file_removed:
        case DiffKind::description_changed:
        case DiffKind::file_changed:
        case DiffKind::file_sorted:
            return true;
        default:
            return false;
    }
}

std::vector<DiffRow> diff_snapshots(const Snapshot& older, const Snapshot& newer) {
    // Each name with its files in master-file order, on both sides.
    std::map<std::string,
             std::pair<std::vector<const SnapshotFile*>, std::vector<const SnapshotFile*>>>
        by_name;
    for (const SnapshotFile& f : older.files) by_name[f.name].first.push_back(&f);
    for (const SnapshotFile& f : newer.files) by_name[f.name].second.push_back(&f);
    std::vector<DiffRow> rows;
    for (const auto& [name, sides] : by_name) {
        const auto& [o, n] = sides;
        const std::size_t both = std::min(o.size(), n.size());
        for (std::size_t k = 0; k < both; ++k) diff_file(rows, *o[k], *n[k]);
        for (std::size_t k = both; k < o.size(); ++k)
            rows.push_back(whole_file(DiffKind::file_removed, *o[k]));
        for (std::size_t k = both; k < n.size(); ++k)
            rows.push_back(whole_file(DiffKind::file_added, *n[k]));
    }
    return rows;
}

std::vector<std::string> diff_lines(const std::vector<DiffRow>& rows) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiffRow& r = rows[i];
        switch (r.kind) {
            case DiffKind::file_added:
                lines.push_back(file_head('+', r) + counted(r.records, "record"));
                break;
            case DiffKind::file_removed:
                lines.push_back(file_head('-', r) + counted(r.records, "record"));
                break;
            case DiffKind::file_sorted:
                lines.push_back(file_head('~', r) + "sorted, no record changed");
                break;
            case DiffKind::file_changed: {
                std::string counts;
                const std::pair<int, std::string_view> parts[] = {{r.added, "added"},
                                                                  {r.removed, "removed"},
                                                                  {r.changed, "changed"},
                                                                  {r.blanked, "blanked"}};
                for (const auto& [n, what] : parts) {
                    if (n == 0) continue;
                    if (!counts.empty()) counts += ", ";
                    counts += std::to_string(n) + ' ' + std::string(what);
                }
                lines.push_back(file_head('~', r) + counts);
                break;
            }
            case DiffKind::description_changed:
            case DiffKind::record_changed: {
                // The fields of one description or record make one line.
                std::string line =
                    r.kind == DiffKind::description_changed ? file_head('~', r) : record_head(r);
                line += change_text(r);
                while (i + 1 < rows.size() && rows[i + 1].kind == r.kind &&
                       rows[i + 1].file == r.file && rows[i + 1].record == r.record) {
                    line += ", " + change_text(rows[++i]);
                }
                lines.push_back(std::move(line));
                break;
            }
            case DiffKind::record_added:
                lines.push_back(record_head(r) + "added: " + record_contents(r));
                break;
            case DiffKind::record_removed:
                lines.push_back(record_head(r) + "removed: " + record_contents(r));
                break;
            case DiffKind::record_blanked:
                lines.push_back(record_head(r) + "blanked");
                break;
        }
    }
    return lines;
}

std::vector<std::string> parts_left_out(const Snapshot& state, const std::string& shown) {
    std::vector<std::string> lines;
    for (const Damage& d : state.damage) {
        if (d.kind == DamageKind::master_too_long || d.kind == DamageKind::bad_file_name ||
            d.kind == DamageKind::named_twice)
            lines.push_back(shown + ": " + rules::escaped_name(d.file) + ": " + d.reason);
    }
    return lines;
}

}  // namespace quarvel::collection
