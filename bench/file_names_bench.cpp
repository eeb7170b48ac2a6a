// Naming many new coin files at once, as an import of a large CSV does: each name given
// must be found in time that does not grow with the names given before it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/file_names.h"
#include "data/file_system.h"

namespace {

using namespace quarvel;

// 150 face values with 220 new files each: 33000 names, none found on the disk.
void BM_NameNewFiles(benchmark::State& state) {
    const auto fs = data::make_posix_file_system();
    const int per_face = static_cast<int>(state.range(0)) / 150;
    for (auto _ : state) {
        data::NewFileNames names(*fs, "", {}, data::NewFileNames::CaseBlind{});
        int given = 0;
        for (int face = 1; face <= 150; ++face) {
            const std::string text = std::to_string(face);
            for (int i = 0; i < per_face; ++i) given += names.next(float(face), text) ? 1 : 0;
        }
        benchmark::DoNotOptimize(given);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NameNewFiles)->Arg(3300)->Arg(33000)->Unit(benchmark::kMillisecond);

}  // namespace
