// Collection states for the snapshot, diff and history tests: a master file and its coin
// files as bytes, built a file at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "collection/snapshot.h"
#include "support/harness.h"

namespace quarvel::testing {

inline std::vector<std::uint8_t> record_bytes(const std::vector<data::CoinRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const data::CoinRecord& r : records) {
        const auto b = r.encode();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

struct State {
    std::vector<data::FileDescription> master;
    std::map<std::string, std::vector<std::uint8_t>> files;

    State& file(const std::string& name, std::string_view denomination, std::string_view series,
                const std::vector<data::CoinRecord>& records) {
        master.push_back(description(static_cast<int>(records.size()), denomination, series, 0.05f,
                                     "1938", name));
        files[name] = record_bytes(records);
        return *this;
    }
    std::vector<std::uint8_t> master_bytes() const {
        std::vector<std::uint8_t> out;
        for (const data::FileDescription& d : master) {
            const auto b = d.encode();
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    collection::Snapshot snapshot() const {
        return collection::snapshot_from_bytes(master_bytes(), files);
    }
};

}  // namespace quarvel::testing
