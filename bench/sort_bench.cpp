// How long sorting a full coin file and a full master file takes, writes and flush included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "maintenance/sort_master_file.h"
#include "maintenance/sort_one_file.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// The harness fixture outside GoogleTest: a temporary data directory and a scripted session.
class Bench : public SessionTest {
  public:
    // GoogleTest declares TestBody pure virtual, so Bench needs this empty body before it can be
    // created as a plain object. The using lines make the fixture's members public for the
    // benchmarks.
    void TestBody() override {}
    using SessionTest::keys;
    using SessionTest::open_master;
    using SessionTest::s;
    using SessionTest::write_coins;
    using SessionTest::write_master;
};

// The fixed seed gives the same coins on every run of a build. Years run from 1800 to 2025,
// quantities from 0 to 19 and amounts from 0.00 to 999.99. With only 50 varieties, many coins
// share part of their sort key.
std::vector<data::CoinRecord> shuffled_coins(int n) {
    std::vector<data::CoinRecord> v;
    std::mt19937 rng(1);
    for (int i = 0; i < n; ++i) {
        v.push_back(coin(std::to_string(1800 + rng() % 226),
                         "VARIETY " + std::to_string(rng() % 50), "60",
                         static_cast<int>(rng() % 20), static_cast<float>(rng() % 100000) / 100,
                         static_cast<float>(rng() % 100000) / 100));
    }
    return v;
}

void BM_SortOneFile1000(benchmark::State& state) {
    Bench b;
    const auto records = shuffled_coins(1000);
    for (auto _ : state) {
        state.PauseTiming();
        // The session lets go of its files before they are rewritten, and open_master follows the
        // writes so that it sees the new contents. Each pass must start from the unsorted records,
        // because the last one left the file sorted. All of this happens while the timer is
        // paused.
        b.s.close_all();
        b.write_master({description(1000, "CENT", "LINCOLN", 1, "1909", "000001A1")});
        b.write_coins("000001A1", records);
        b.open_master();
        b.keys.line("1");
        b.keys.line("1");
        b.keys.keys("D");
        state.ResumeTiming();
        maintenance::sort_one_file(b.s);
    }
}
BENCHMARK(BM_SortOneFile1000)->Unit(benchmark::kMillisecond);

void BM_SortMasterFile1000(benchmark::State& state) {
    Bench b;
    std::vector<data::FileDescription> ds;
    std::mt19937 rng(2);
    for (int i = 0; i < 1000; ++i) {
        // Eight characters and the terminating zero: draws of 42 and 7 give 000042A7. Names can
        // repeat, and no coin files are written for them.
        char name[9];
        std::snprintf(name, sizeof name, "%06uA%u", static_cast<unsigned>(rng() % 1000),
                      static_cast<unsigned>(1 + rng() % 9));
        // The descriptions differ only in date and file name, so those alone can decide the order.
        ds.push_back(description(10, "DENOMINATION", "VARIETY", 1,
                                 std::to_string(1800 + rng() % 226), name));
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.s.close_all();
        // Writes the same unsorted list again, so that no pass sorts a file already in order.
        b.write_master(ds);
        b.open_master();
        state.ResumeTiming();
        maintenance::sort_master_file(b.s);
    }
}
BENCHMARK(BM_SortMasterFile1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvel::testing
