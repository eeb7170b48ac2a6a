// The whole-collection value report to a printer file over a large collection, beside a
// plain read of the same coin files through the same file-system seam.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "reports/report_value.h"
#include "shell/session.h"
#include "support/large_collection.h"
#include "support/scripted_backend.h"

namespace {

using namespace quarvel;

// These two constants serve the loops and sums below. They are not passed to bench_collection, so
// they have to match the collection it returns.
constexpr int bench_files = 1000;
constexpr int bench_records = 1000;

std::string unique_suffix() {
    return std::to_string(std::random_device{}());
}

const std::filesystem::path& collection() {
    return testing::bench_collection();
}

void BM_WholeCollectionValueToPrinter(benchmark::State& state) {
    const auto dir = collection();
    const auto previous = std::filesystem::current_path();
    const auto printer_file = std::filesystem::temp_directory_path() /
                              ("quarvel-bench-printer-" + unique_suffix() + ".txt");
    // open_master takes no path, so the collection has to be the current directory first. The
    // printer file has an absolute path and stays outside it.
    std::filesystem::current_path(dir);
    auto fs = data::make_posix_file_system();
    console::FixedClock clock{{2026, 12, 22, 13, 5, 9}};
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        // Keys, console, printer and session are made afresh in each pass, so no state carries
        // over from the last one, and building them is part of the measured time.
        console::ScriptedBackend keys;
        console::Console con{keys};
        console::Printer printer{[&] {
            return console::descriptor_printer(fs->open_append(printer_file.string(), {}),
                                               console::Charset::utf8);
        }};
        shell::Session s(con, printer, clock, *fs);
        s.open_master();
        // The count comes from the length of the open master file, so it must follow open_master.
        // The byte total below uses it too.
        s.master_count = data::count_from_length(s.master().length());
        keys.keys("w\t\r");  // Whole collection, Tab to PRINTER, Enter
        reports::report_value(s);
        printer.end_job();
        // Worked out, not measured: 1000 files of 1000 records count as 1000000 times the record
        // size. The cast comes first so that the product is formed in the wide type.
        bytes +=
            static_cast<std::uintmax_t>(s.master_count) * bench_records * data::coin_record_size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    std::filesystem::current_path(previous);
    // Every pass appended its report to this file, so it is removed once, after the loop.
    std::filesystem::remove(printer_file);
}
// Real time makes the rate include time spent waiting for the disk, which CPU time would leave
// out.
BENCHMARK(BM_WholeCollectionValueToPrinter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the report: every coin file opened and read in one block, nothing decoded.
void BM_ReadCoinFilesOnly(benchmark::State& state) {
    const auto dir = collection();
    auto fs = data::make_posix_file_system();
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        for (int f = 0; f < bench_files; ++f) {
            // This benchmark never changes the current directory, so each coin file is named by
            // its full path.
            data::RecordFile file(*fs, (dir / testing::large_collection_file_name(f)).string(),
                                  data::coin_record_size);
            auto block = file.read_block(1, bench_records);
            // Marks the block as used, so the compiler cannot drop the read as having no effect.
            benchmark::DoNotOptimize(block.data());
            // Adds the size of what was returned, where the report's total above is calculated
            // from counts.
            bytes += block.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadCoinFilesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
