// Start-up to the first main-menu frame over the large collection, and how many screen cells
// a full frame and one page of the record browser change: what a terminal must be sent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "editing/record_browser.h"
#include "program.h"
#include "shell/main_menu.h"
#include "shell/session.h"
#include "support/large_collection.h"
#include "support/scripted_backend.h"

namespace {

using namespace quarvel;

// Ends a run at the first wait for a key, without building the text of the screen.
struct FirstWait {};

// The scripted backend that keeps the screen shown at every wait for a key.
class CountingBackend : public console::ScriptedBackend {
  public:
    bool stop_at_first_wait = false;
    std::vector<console::ScreenBuffer::Grid> shown_at_wait;

    std::optional<console::Event> poll(int timeout_ms) override {
        if (stop_at_first_wait) throw FirstWait{};
        shown_at_wait.push_back(last_presented().grid());
        return ScriptedBackend::poll(timeout_ms);
    }
};

int changed_cells(const console::ScreenBuffer::Grid& before,
                  const console::ScreenBuffer::Grid& after) {
    int n = 0;
    for (int r = 0; r < console::screen_rows; ++r) {
        for (int c = 0; c < console::screen_cols; ++c) n += before[r][c] != after[r][c];
    }
    return n;
}

// The collection folder is the current directory while it lives, as for the program.
class InCollection {
  public:
    InCollection() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(testing::bench_collection());
    }
    ~InCollection() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

struct Run {
    Run() : fs(data::make_posix_file_system()), s(con, printer, clock, *fs) {}
    CountingBackend keys;
    console::Console con{keys};
    console::Printer printer{[this] {
        return console::descriptor_printer(fs->open_append("PRINTER.TXT", {}),
                                           console::Charset::utf8);
    }};
    console::FixedClock clock{{2026, 12, 22, 13, 5, 9}};
    std::unique_ptr<data::FileSystem> fs;
    shell::Session s;
};

// The master file open and counted, as start-up leaves it for a menu function; without it
// the selection would find no coin file at all.
void open_collection(Run& run) {
    run.s.open_master();
    run.s.master_count = data::count_from_length(run.s.master().length());
}

// Everything main does after taking the folder lock, up to the first frame of the menu.
void BM_StartupToFirstMenuFrame(benchmark::State& state) {
    InCollection here;
    const auto functions = program_menu();
    int cells = 0;
    for (auto _ : state) {
        Run run;
        run.keys.stop_at_first_wait = true;
        try {
            shell::run_program(run.s, functions);
        } catch (const FirstWait&) {
        }
        // Against a cleared terminal: every cell that is not a blank in the default colours.
        cells = changed_cells(console::ScreenBuffer().grid(), run.keys.last_presented().grid());
    }
    state.counters["changed_cells"] = cells;
}
BENCHMARK(BM_StartupToFirstMenuFrame)->Unit(benchmark::kMicrosecond);

// Edit One File on item 1 of face value 1, the keys `then` typed in the browser: the cells
// the last key changed (the last wait shows its screen, the one before took the key). Timed
// as a whole, selection of the file among 1000 included.
void browse_and_count(benchmark::State& state, const std::function<void(CountingBackend&)>& then) {
    InCollection here;
    int cells = 0;
    for (auto _ : state) {
        Run run;
        open_collection(run);
        run.keys.line("1");
        run.keys.line("1");
        run.keys.line("1");
        then(run.keys);
        try {
            editing::edit_one_file(run.s);
        } catch (const console::ScriptExhausted&) {
        }
        const auto& shown = run.keys.shown_at_wait;
        cells = changed_cells(shown[shown.size() - 2], shown.back());
    }
    state.counters["changed_cells"] = cells;
}

// ENTER for the browser's second screen.
void BM_BrowserFirstPageTurn(benchmark::State& state) {
    browse_and_count(state, [](CountingBackend& keys) { keys.keys("\r"); });
}
BENCHMARK(BM_BrowserFirstPageTurn)->Unit(benchmark::kMicrosecond);

// The browser's screen 11 of file 1 (ten ENTERs on, as the terminal probe has it), C for the
// pointer, one cursor-down: the cells that move changed.
void BM_PointerMove(benchmark::State& state) {
    browse_and_count(state, [](CountingBackend& keys) {
        for (int page = 0; page < 10; ++page) keys.keys("\r");
        keys.keys("C");
        keys.extended(console::key::scan_down);
    });
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
