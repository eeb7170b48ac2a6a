// The subcommands that only read, run beside a session of the terminal program as it adds,
// changes, sorts and merges: each sees the collection as it was between two of the
// session's turns, and one whose output nobody takes does not hold the session up. The
// session is wired as the terminal program wires it: writes through the gated file system,
// the gate let go whenever the program waits for a key.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <thread>

#include "cli/command_line.h"
#include "cli/export.h"
#include "cli/search.h"
#include "console/wait_hook.h"
#include "data/gated_file_system.h"
#include "shell/control.h"
#include "support/faulty_file_system.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One turn of a collector at the menu: a record added, one changed, a file sorted, two
// files merged into a new one.
void queue_round(console::ScriptedBackend& k, std::vector<char>& functions) {
    functions.insert(functions.end(), {'E', 'E', 'S', 'T'});
    k.line("25"), k.line("1"), k.keys("A");
    k.line("1950"), k.line("NEW"), k.line("12"), k.line("1"), k.line("1"), k.line("2");
    k.line(""), k.keys("?");
    k.line("25"), k.line("1"), k.keys("C\r");
    k.line(""), k.line("CHANGED"), k.line(""), k.line(""), k.line(""), k.line("");
    k.keys("?");
    k.line("25"), k.line("1"), k.keys("V");
    k.line("25"), k.line("1"), k.line("25"), k.line("2"), k.line("Y"), k.line("Y");
    k.line("MERGED"), k.line("");
}

// Each change takes a while, as on a slow disk, so a reader that did not wait for the
// session's turn to end would meet it half done.
class SlowDisk : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        ForwardingFileSystem::write_at(h, off, buf, n);
        std::this_thread::sleep_for(1ms);
    }
    void rename(const std::string& from, const std::string& to) override {
        ForwardingFileSystem::rename(from, to);
        std::this_thread::sleep_for(1ms);
    }
    void remove(const std::string& path) override {
        ForwardingFileSystem::remove(path);
        std::this_thread::sleep_for(1ms);
    }
};

class ReadersBesideSessionTest : public SessionTest {
  protected:
    ReadersBesideSessionTest() {
        write_master({description(12, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                      description(5, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2"),
                      description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        write_coins("000025A1", numbered_coins(12, 1932));
        write_coins("000025A2", numbered_coins(5, 1916));
        write_coins("000001A1", numbered_coins(3, 1859));
    }
    ~ReadersBesideSessionTest() override {
        std::error_code ec;
        fs::remove_all(gates, ec);
        fs::remove_all(copy, ec);
    }

    // A reader has a file system of its own, as another process would: the POSIX one keeps
    // its open files in a table of its own that two threads must not share.
    cli::Context context(data::FileSystem& files, std::ostream& out, std::ostream& err) {
        cli::Context ctx{dir.string(), files, out, err};
        ctx.gates_folder = gates;
        return ctx;
    }

    // What export writes for the collection as it is on disk now, read from a copy so the
    // session's own gate is not asked for.
    std::string export_now() {
        fs::remove_all(copy);
        fs::create_directory(copy);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
        std::ostringstream out, err;
        cli::Context ctx{copy.string(), *real_fs, out, err};
        EXPECT_EQ(cli::run_export(ctx, {}), 0) << err.str();
        return out.str();
    }

    // Runs `rounds` turns in a session that holds the collection as the terminal program
    // does. `at_rest` is called at each wait for a key, before the gate is let go.
    void run_session(
        int rounds, const std::function<void()>& at_rest = [] {}) {
        std::ostringstream out, err;
        const cli::Context writer = context(*real_fs, out, err);
        auto lock = writer.lock();
        data::WriteGate* gate = lock->gate();
        ASSERT_NE(gate, nullptr);
        gate->release();
        // A second writer, of any kind, is still refused.
        try {
            writer.lock();
            ADD_FAILURE() << "a second writer got in";
        } catch (const cli::CommandError& e) {
            EXPECT_EQ(e.exit_status, cli::status::in_use);
        }

        console::ScriptedBackend script;
        std::vector<char> functions;
        for (int i = 0; i < rounds; ++i) queue_round(script, functions);
        const auto at_wait = [&] {
            at_rest();
            gate->release();
        };
        console::WaitHookBackend waiting(script, at_wait);
        console::Console console(waiting);
        script.watch(&console.screen());
        SlowDisk disk(*real_fs);
        data::GatedFileSystem gated(disk, *gate);
        shell::Session session(console, printer, clock, gated);
        session.open_master();
        session.master_count = data::count_from_length(session.master().length());
        for (char key : functions) {
            try {
                menu_function(key)(session);
            } catch (const shell::BackToMenu&) {
            }
        }
        session.close_all();
        at_wait();
        EXPECT_EQ(script.pending(), 0u);
    }

    std::string gates = dir.string() + "-gates";
    fs::path copy = dir.string() + "-copy";
};

TEST_F(ReadersBesideSessionTest, EveryExportIsAStateTheCollectionWasIn) {
    std::set<std::string> states = {export_now()};
    std::atomic<bool> done = false;
    std::vector<std::string> seen;
    std::thread reader([&] {
        const auto own = data::make_posix_file_system();
        for (;;) {
            const bool last = done;
            std::ostringstream out, err;
            const int status = cli::run_export(context(*own, out, err), {});
            EXPECT_EQ(status, 0) << err.str();
            if (status != 0) return;
            seen.push_back(out.str());
            if (last) return;
        }
    });
    try {
        run_session(4, [&] { states.insert(export_now()); });
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    done = true;
    reader.join();
    ASSERT_FALSE(seen.empty());

    ASSERT_GE(states.size(), 12u) << "the session changed less than it should";
    std::set<std::string> distinct;
    for (const std::string& e : seen) {
        EXPECT_EQ(states.count(e), 1u) << "an export of a state that never was:\n" << e;
        distinct.insert(e);
    }
    EXPECT_EQ(seen.back(), export_now());
    // The reader ran beside the session, not only before or after it.
    EXPECT_GE(distinct.size(), 3u) << seen.size() << " exports";
}

// A std::ostream whose reader does not read, as `quarvel search 1942 | sleep 5` gives: the
// first write waits until let go, or five seconds.
class StuckOutput : public std::streambuf {
  public:
    void let_go() {
        std::lock_guard<std::mutex> held(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait_until_written(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> held(m_);
        return cv_.wait_for(held, limit, [&] { return writing_; });
    }
    std::string text() {
        std::lock_guard<std::mutex> held(m_);
        return text_;
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::unique_lock<std::mutex> held(m_);
        writing_ = true;
        cv_.notify_all();
        cv_.wait_for(held, 5s, [&] { return open_; });
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool writing_ = false, open_ = false;
    std::string text_;
};

TEST_F(ReadersBesideSessionTest, ASearchWhoseOutputWaitsDoesNotHoldUpTheSession) {
    StuckOutput stuck;
    std::ostream stuck_out(&stuck);
    std::ostringstream err;
    int status = -1;
    std::thread search([&] {
        const auto own = data::make_posix_file_system();
        cli::SearchOptions o;
        o.text = "19";
        status = cli::run_search(context(*own, stuck_out, err), o);
    });
    ASSERT_TRUE(stuck.wait_until_written(5s)) << "the search wrote nothing";

    const auto start = Clock::now();
    run_session(1);
    const auto took = Clock::now() - start;
    // Still stuck in its output, the search has let go of the collection: the session did
    // not wait for it.
    EXPECT_LT(took, 2s);
    stuck.let_go();
    search.join();
    EXPECT_EQ(status, 0) << err.str();
    // What it wrote is the collection before the session's turn.
    EXPECT_NE(stuck.text().find("\n17 records\n"), std::string::npos) << stuck.text() << err.str();
}

}  // namespace
}  // namespace quarvel::testing
