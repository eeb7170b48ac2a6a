// Fuzz target: a collection state from a backup's bytes (a master file, then after each "|||"
// the bytes of the next coin file it names), its totals, and its diff against itself, against
// nothing and against itself with every file's records reversed, which must be a sort alone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_diff.h"
#include "collection/history.h"
#include "collection/snapshot.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t cut = all.find("|||", at);
        parts.push_back(all.substr(at, cut == std::string_view::npos ? cut : cut - at));
        if (cut == std::string_view::npos) break;
        at = cut + 3;
    }
    const std::vector<std::uint8_t> master(parts[0].begin(), parts[0].end());
    // The k-th part after the master file is the file the k-th description names.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (std::size_t k = 1; k < parts.size() && k * data::description_size <= master.size(); ++k) {
        const std::size_t name_at = (k - 1) * data::description_size + 60;
        std::string name(reinterpret_cast<const char*>(master.data() + name_at), 8);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        files[name].assign(parts[k].begin(), parts[k].end());
    }
    const collection::Snapshot s = collection::snapshot_from_bytes(master, files);
    const collection::SnapshotTotals totals = collection::totals_of(s);
    if (totals.files != static_cast<long>(s.files.size())) std::abort();

    if (!collection::diff_snapshots(s, s).empty()) std::abort();
    const auto added = collection::diff_snapshots(collection::Snapshot{}, s);
    if (added.size() != s.files.size()) std::abort();
    for (const auto& row : added)
        if (row.kind != collection::DiffKind::file_added) std::abort();
    if (collection::diff_lines(added).size() != added.size()) std::abort();

    collection::Snapshot reversed = s;
    for (collection::SnapshotFile& f : reversed.files)
        std::reverse(f.records.begin(), f.records.end());
    for (const auto& row : collection::diff_snapshots(s, reversed))
        if (row.kind != collection::DiffKind::file_sorted) std::abort();
    (void)collection::diff_lines(collection::diff_snapshots(reversed, s));

    const auto days = collection::history_days(
        {{static_cast<std::int64_t>(totals.records) * 86399, totals}},
        [&](std::int64_t) { return static_cast<std::int64_t>(totals.coins); });
    for (const std::string& line : collection::history_lines(days, 80))
        if (line.size() > 79) std::abort();
    return 0;
}
