// The usual start of a session and of a writing command: the collection is as the newest
// backup holds it, so no backup is made. Measured on the benchmark collection (1000 files of
// 1000 records, 40 MB) with one backup of it and with as many as are kept at most (10, one
// a day for 30 days and one a month for 12, so 52 at the most).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "backups/automatic_backup.h"
#include "backups/backups_folder.h"
#include "data/file_system.h"
#include "data/private_folder.h"
#include "support/large_collection.h"

namespace {

using namespace quarvel;

struct BackedUp {
    std::filesystem::path home;
    backups::Automatic automatic;
    std::string folder, newest;
};

// A data home holding one backup of the benchmark collection, made once.
BackedUp& backed_up() {
    static BackedUp b = [] {
        BackedUp made;
        std::random_device rd;
        made.home =
            std::filesystem::temp_directory_path() / ("quarvel-bench-home-" + std::to_string(rd()));
        std::filesystem::create_directories(made.home);
        const std::map<std::string, std::string> vars = {{"XDG_DATA_HOME", made.home.string()}};
        const std::string dir = testing::bench_collection().string();
        made.automatic = {data::real_path(dir),
                          {},
                          [vars](std::string_view name) -> std::optional<std::string> {
                              const auto it = vars.find(std::string(name));
                              if (it == vars.end()) return std::nullopt;
                              return it->second;
                          },
                          backups::system_now};
        const auto fs = data::make_posix_file_system();
        const backups::AutomaticBackup done =
            backups::back_up_after_change({dir, *fs}, made.automatic, backups::MadeBy::quit);
        made.folder = done.folder;
        made.newest = done.path;
        std::atexit([] { std::filesystem::remove_all(backed_up().home); });
        return made;
    }();
    return b;
}

// Older backups beside the newest, as second names of the same archive: reading the start
// of each costs what reading a copy would.
void keep_backups(int count) {
    BackedUp& b = backed_up();
    for (const auto& e : std::filesystem::directory_iterator(b.folder)) {
        if (e.path().string() != b.newest) std::filesystem::remove(e.path());
    }
    for (int n = 1; n < count; ++n) {
        std::filesystem::create_hard_link(b.newest, b.folder + "/quarvel-backup-20200101-000000-" +
                                                        std::to_string(n + 1) + ".tar.gz");
    }
}

void BM_EnsureBackedUpWhenItIs(benchmark::State& state) {
    BackedUp& b = backed_up();
    keep_backups(static_cast<int>(state.range(0)));
    const auto fs = data::make_posix_file_system();
    const backups::Job job{testing::bench_collection().string(), *fs};
    for (auto _ : state) {
        const backups::AutomaticBackup done =
            backups::ensure_backed_up(job, b.automatic, backups::MadeBy::before_session);
        if (done.result != backups::AutomaticBackup::Result::not_needed)
            state.SkipWithError("a backup was made");
    }
}
BENCHMARK(BM_EnsureBackedUpWhenItIs)->Arg(1)->Arg(52)->Unit(benchmark::kMillisecond);

}  // namespace
