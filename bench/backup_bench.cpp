// A backup of the large collection in process (measured, written, read back and checked), the
// compression alone at three levels on one worker and on every core, and `tar czf` of the same
// folder in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "backups/backup_writer.h"
#include "backups/gzip_members.h"
#include "data/file_system.h"
#include "support/large_collection.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

fs::path scratch_archive() {
    return fs::temp_directory_path() /
           ("quarvel-bench-backup-" + std::to_string(std::random_device{}()) + ".tar.gz");
}

void BM_BackupLargeCollection(benchmark::State& state) {
    const fs::path& dir = testing::bench_collection();
    const fs::path out = scratch_archive();
    auto files = data::make_posix_file_system();
    const backups::Job job{dir.string(), *files};
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        backups::write_backup(job, {}, out.string(), 0);
    }
    for (const auto& f : fs::directory_iterator(dir))
        if (f.is_regular_file()) bytes += f.file_size();
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(out));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    fs::remove(out);
}
BENCHMARK(BM_BackupLargeCollection)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: tar and gzip of the same folder, one core, gzip's default level.
void BM_TarCzfReference(benchmark::State& state) {
    const fs::path& dir = testing::bench_collection();
    const fs::path out = scratch_archive();
    const std::string command = "tar czf '" + out.string() + "' -C '" + dir.string() + "' .";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("tar czf failed");
    }
    if (fs::exists(out)) state.counters["archive_bytes"] = static_cast<double>(fs::file_size(out));
    fs::remove(out);
}
BENCHMARK(BM_TarCzfReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The coin files end to end in memory, compressed as the archive's members are: the choice of
// level, and what every core gives over one.
void BM_GzipMembers(benchmark::State& state) {
    static const std::string stream = [] {
        std::string s;
        for (const auto& f : fs::directory_iterator(testing::bench_collection())) {
            if (!f.is_regular_file()) continue;
            std::string bytes(static_cast<std::size_t>(f.file_size()), '\0');
            std::FILE* in = std::fopen(f.path().c_str(), "rb");
            if (in == nullptr) continue;
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
            std::fclose(in);
            s += bytes;
        }
        return s;
    }();
    const int level = static_cast<int>(state.range(0));
    const unsigned workers = static_cast<unsigned>(state.range(1));
    std::size_t out = 0;
    for (auto _ : state) {
        out = 0;
        backups::GzipMembers m([&](const unsigned char*, std::size_t n) { out += n; }, level,
                               workers);
        for (std::size_t at = 0; at < stream.size(); at += 10240)
            m.write(stream.data() + at, std::min<std::size_t>(10240, stream.size() - at));
        m.finish();
    }
    state.counters["compressed_bytes"] = static_cast<double>(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.size() * state.iterations()));
}
BENCHMARK(BM_GzipMembers)
    ->ArgsProduct({{1, 4, 6}, {1, 0}})
    ->ArgNames({"level", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
