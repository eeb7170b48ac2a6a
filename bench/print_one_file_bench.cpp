// Printing a 1000-record coin file to a printer file, and paging through every browser
// screen of it, on the scripted console.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "editing/record_browser.h"
#include "reports/print_one_file.h"
#include "shell/session.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace {

using namespace quarvel;

constexpr int records = 1000;

// A data directory holding one 1000-record coin file, current while it lives.
class Collection {
  public:
    // previous_ is taken in the initialiser list, before the body changes the current directory,
    // so the destructor can go back to it. A Collection must be built before a Run, whose
    // constructor opens the master file without being given a path.
    Collection() : previous_(std::filesystem::current_path()) {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("quarvel-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        // The master file holds one description: a count of 1000 and the name 000001A1. Both must
        // agree with the coin file written below, or the session would look for another file or
        // another number of records.
        write(data::master_file_name,
              quarvel::testing::description(records, "SMALL CENT", "INDIAN HEAD", 1, "1859",
                                            "000001A1")
                  .encode());
        std::string coins;
        for (const auto& r : quarvel::testing::numbered_coins(records)) {
            auto b = r.encode();
            coins.append(b.begin(), b.end());
        }
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before a session opens the file.
        std::ofstream("000001A1", std::ios::binary).write(coins.data(), std::ssize(coins));
    }
    ~Collection() {
        // The current directory moves away before its folder is removed. The error_code form of
        // remove_all keeps a failed clean-up from throwing out of the destructor.
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path printer_file() const { return dir_ / "PRINTER.TXT"; }

  private:
    template <typename Bytes>
    static void write(const char* name, const Bytes& b) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::ssize(b));
    }
    std::filesystem::path dir_, previous_;
};

struct Run {
    // Members are built in the order they are declared, so printer comes before fs. The lambda
    // captures this and looks fs up when it is called, which must not happen until fs has been
    // set. s comes last because it is handed the console, printer, clock and file system.
    explicit Run(const std::string& printer_path)
        : printer([this, printer_path] {
              return console::descriptor_printer(fs->open_append(printer_path, {}),
                                                 console::Charset::utf8);
          }),
          fs(data::make_posix_file_system()),
          s(con, printer, clock, *fs) {
        s.open_master();
        s.master_count = data::count_from_length(s.master().length());
    }
    console::ScriptedBackend keys;
    console::Console con{keys};
    console::Printer printer;
    console::FixedClock clock{{2026, 12, 22, 13, 5, 9}};
    std::unique_ptr<data::FileSystem> fs;
    shell::Session s;
};

void BM_PrintThousandRecordsToFile(benchmark::State& state) {
    Collection collection;
    Run run(collection.printer_file().string());
    for (auto _ : state) {
        // The whole script is queued before the call, since nobody types during the run: face
        // value 1, then item 1, then the choice of device.
        run.keys.line("1");
        run.keys.line("1");
        run.keys.keys("\t\r");  // PRINTER
        reports::print_one_file(run.s);
        run.printer.end_job();
    }
    // The file is opened for appending and each pass adds a job, so its final size covers the
    // whole loop. Three passes of 50000 bytes would leave 150000, reported as 50000.
    const auto bytes = std::filesystem::file_size(collection.printer_file());
    state.counters["bytes_per_run"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    // A fixed figure, not counted from the output, so it does not follow a change to records.
    state.counters["pages"] = 20;
}
BENCHMARK(BM_PrintThousandRecordsToFile)->Unit(benchmark::kMillisecond);

void BM_BrowseEveryScreen(benchmark::State& state) {
    Collection collection;
    Run run(collection.printer_file().string());
    for (auto _ : state) {
        run.keys.line("1");
        run.keys.line("1");
        // 66 page waits, then ENTER at the end wait back to the menu.
        for (int screen = 0; screen < (records + 14) / 15; ++screen) run.keys.keys("\r");
        editing::edit_one_file(run.s);
    }
    // Rounds up: 1014 / 15 gives 67, which is 66 full screens of 15 records and a last one of 10.
    state.counters["screens"] = (records + 14) / 15;
}
BENCHMARK(BM_BrowseEveryScreen)->Unit(benchmark::kMillisecond);

}  // namespace
