// Reading the benchmark collection into memory and comparing two states of it, as diff and
// the backups listing do for every backup: the usual case (nothing changed), every file
// sorted, and one record changed in each file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "collection/collection_diff.h"
#include "collection/snapshot.h"
#include "data/file_system.h"
#include "support/large_collection.h"

namespace {

using namespace quarvel;

const collection::Snapshot& bench_snapshot() {
    static const collection::Snapshot s = [] {
        const auto fs = data::make_posix_file_system();
        return collection::snapshot_from_folder(*fs, testing::bench_collection().string());
    }();
    return s;
}

void BM_SnapshotFromFolder(benchmark::State& state) {
    const auto fs = data::make_posix_file_system();
    const std::string dir = testing::bench_collection().string();
    for (auto _ : state) {
        const collection::Snapshot s = collection::snapshot_from_folder(*fs, dir);
        benchmark::DoNotOptimize(s.files.size());
    }
}
BENCHMARK(BM_SnapshotFromFolder)->Unit(benchmark::kMillisecond);

void BM_TotalsOfSnapshot(benchmark::State& state) {
    const collection::Snapshot& s = bench_snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(collection::totals_of(s).value);
}
BENCHMARK(BM_TotalsOfSnapshot)->Unit(benchmark::kMillisecond);

enum Change { unchanged, every_file_reversed, one_record_per_file };

void BM_DiffSnapshots(benchmark::State& state) {
    const collection::Snapshot& older = bench_snapshot();
    collection::Snapshot newer = older;
    for (collection::SnapshotFile& f : newer.files) {
        if (state.range(0) == every_file_reversed) std::reverse(f.records.begin(), f.records.end());
        if (state.range(0) == one_record_per_file && !f.records.empty())
            f.records[f.records.size() / 2].value += 1.0f;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = collection::diff_snapshots(older, newer).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DiffSnapshots)
    ->Arg(unchanged)
    ->Arg(every_file_reversed)
    ->Arg(one_record_per_file)
    ->Unit(benchmark::kMillisecond);

}  // namespace
