// A collection state from bytes or from its folder, read as the program reads its files, and
// its totals.
#include "collection/snapshot.h"

#include <algorithm>
#include <cmath>

#include "collection/stats.h"
#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::collection {
namespace {

// The most descriptions a master file's 16-bit count reaches, and the longest master file
// that rounds to it (half a description more rounds to the even 32768).
constexpr std::size_t most_descriptions = 32767;
constexpr std::uint64_t longest_master =
    most_descriptions * data::description_size + data::description_size / 2 - 1;

std::string real_text(float v) {
    if (std::isnan(v)) return "not a number";
    return v < 0 ? "minus infinity" : "infinity";
}

class Builder {
  public:
    Builder(Snapshot& s, const CoinFileReader& read) : s_(s), read_(read) {}

    void descriptions(std::span<const std::uint8_t> master, std::uint64_t length) {
        if (length > longest_master) {
            damage(DamageKind::master_too_long, data::master_file_name, 0, 0,
                   std::to_string(length) + " bytes hold more than " +
                       std::to_string(most_descriptions) + " descriptions");
            return;
        }
        if (length % data::description_size != 0) {
            damage(DamageKind::partial_description, data::master_file_name, 0, 0,
                   std::to_string(length) + " bytes are not a whole number of " +
                       std::to_string(data::description_size) + "-byte descriptions");
        }
        const int count = data::count_from_length(length);
        s_.descriptions.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            // Past the end of the file a description reads as zero bytes.
            data::FileDescription::Bytes b{};
            const std::size_t at = i * data::description_size;
            if (at < master.size()) {
                std::copy_n(master.begin() + static_cast<std::ptrdiff_t>(at),
                            std::min(data::description_size, master.size() - at), b.begin());
            }
            s_.descriptions.push_back(data::FileDescription::decode(b));
        }
    }

    void coin_files() {
        std::map<std::string, int> first_named;
        for (std::size_t i = 0; i < s_.descriptions.size(); ++i) {
            const data::FileDescription& d = s_.descriptions[i];
            const int n = static_cast<int>(i) + 1;
            if (!std::isfinite(d.face_value)) {
                damage(DamageKind::not_finite, data::master_file_name, n, 0,
                       "description " + std::to_string(n) + ": face value is " +
                           real_text(d.face_value));
            }
            if (d.names_no_file()) continue;
            const std::string name = d.file_name.trimmed();
            if (!data::is_plain_name(name)) {
                damage(DamageKind::bad_file_name, data::master_file_name, n, 0,
                       "description " + std::to_string(n) + " names no plain coin-file name");
                continue;
            }
            // Read once: a master file of descriptions all naming one full file must not
            // hold that file thousands of times over.
            if (auto [it, fresh] = first_named.emplace(name, n); !fresh) {
                damage(DamageKind::named_twice, name, n, 0,
                       "description " + std::to_string(n) + " names the file description " +
                           std::to_string(it->second) + " names; it is left out");
                continue;
            }
            s_.files.push_back(coin_file(d, n, name));
        }
    }

  private:
    SnapshotFile coin_file(const data::FileDescription& d, int n, const std::string& name) {
        SnapshotFile f;
        f.description = n;
        f.described = d;
        f.name = name;
        int count = d.record_count;
        if (count < 0) {
            damage(DamageKind::negative_count, name, n, 0,
                   "record count " + std::to_string(count) + " is below 0");
            count = 0;
        } else if (count > data::max_coin_records) {
            damage(DamageKind::count_over_maximum, name, n, 0,
                   "record count " + std::to_string(count) + " is over " +
                       std::to_string(data::max_coin_records));
        }
        const std::size_t wanted = static_cast<std::size_t>(count) * data::coin_record_size;
        std::optional<std::vector<std::uint8_t>> bytes = read_(name, wanted);
        if (!bytes) {
            f.missing = true;
            damage(DamageKind::missing_file, name, n, 0, "the file is missing");
            bytes.emplace();
        } else if (bytes->size() < wanted) {
            damage(DamageKind::count_past_file, name, n, 0,
                   "record count " + std::to_string(count) + " but the file holds " +
                       std::to_string(bytes->size() / data::coin_record_size) + " records");
        }
        f.record_count = count;
        // A reader may give more than asked. A partial last record is read on as zero
        // bytes; past it nothing is held, each record there being all zero.
        const std::size_t held =
            (std::min(bytes->size(), wanted) + data::coin_record_size - 1) / data::coin_record_size;
        bytes->resize(held * data::coin_record_size, 0);
        f.records.reserve(held);
        for (std::size_t at = 0; at < bytes->size(); at += data::coin_record_size) {
            f.records.push_back(
                data::CoinRecord::decode(std::span<const std::uint8_t, data::coin_record_size>(
                    bytes->data() + at, data::coin_record_size)));
            const data::CoinRecord& r = f.records.back();
            const int number = static_cast<int>(f.records.size());
            if (!std::isfinite(r.value)) {
                damage(DamageKind::not_finite, name, n, number,
                       "record " + std::to_string(number) + ": value is " + real_text(r.value));
            }
            if (!std::isfinite(r.cost)) {
                damage(DamageKind::not_finite, name, n, number,
                       "record " + std::to_string(number) + ": cost is " + real_text(r.cost));
            }
        }
        return f;
    }

    void damage(DamageKind kind, std::string file, int description, int record,
                std::string reason) {
        s_.damage.push_back(Damage{kind, std::move(file), description, record, std::move(reason)});
    }

    Snapshot& s_;
    const CoinFileReader& read_;
};

}  // namespace

Snapshot snapshot_from_bytes(std::span<const std::uint8_t> master, const CoinFileReader& read) {
    Snapshot s;
    Builder b(s, read);
    b.descriptions(master, master.size());
    b.coin_files();
    return s;
}

Snapshot snapshot_from_bytes(std::span<const std::uint8_t> master,
                             const std::map<std::string, std::vector<std::uint8_t>>& coin_files) {
    return snapshot_from_bytes(
        master,
        [&](const std::string& name, std::size_t most) -> std::optional<std::vector<std::uint8_t>> {
            const auto it = coin_files.find(name);
            if (it == coin_files.end()) return std::nullopt;
            const std::size_t n = std::min(most, it->second.size());
            return std::vector<std::uint8_t>(it->second.begin(),
                                             it->second.begin() + static_cast<std::ptrdiff_t>(n));
        });
}

Snapshot snapshot_from_folder(data::FileSystem& fs, const std::string& dir) {
    data::RecordFile master(fs, data::path_in(dir, data::master_file_name), 1,
                            data::Access::read_only);
    const std::uint64_t length = master.length();
    std::vector<std::uint8_t> bytes;
    if (length > 0 && length <= longest_master)
        bytes = master.read_block(1, static_cast<int>(length));
    const CoinFileReader read = [&](const std::string& name,
                                    std::size_t most) -> std::optional<std::vector<std::uint8_t>> {
        const std::string path = data::path_in(dir, name);
        data::FileKind kind;
        try {
            kind = fs.kind(path);
        } catch (data::Error& f) {
            if (f.path.empty()) f.path = path;  // so the message names the file
            throw;
        }
        if (kind == data::FileKind::missing) return std::nullopt;
        data::RecordFile file(fs, path, 1, data::Access::read_only);
        const std::uint64_t held = std::min<std::uint64_t>(file.length(), most);
        if (held == 0) return std::vector<std::uint8_t>{};
        return file.read_block(1, static_cast<int>(held));
    };
    Snapshot s;
    Builder b(s, read);
    b.descriptions(bytes, length);
    b.coin_files();
    return s;
}

SnapshotTotals totals_of(const Snapshot& snapshot) {
    // The value report's rule, in this one place.
    CollectionStats series;
    long past_file = 0;
    for (const SnapshotFile& f : snapshot.files) {
        series.add(f.described, f.records);
        // All-zero records: blank, no coin, nothing to the sums.
        past_file += f.records_past_file();
    }
    const SeriesStats& t = series.total();
    return SnapshotTotals{
        t.files, t.records + past_file, t.blank_records + past_file, t.coins, t.cost, t.value};
}

}  // namespace quarvel::collection
