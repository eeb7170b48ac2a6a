// Random keys and lines fed to the whole program: it must stay responsive, never crash,
// never touch a path outside its folders, and end on a final Quit. QUARVEL_MONKEY_KEYS sets
// the number of keys (a short run by default) and QUARVEL_MONKEY_SEED the seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "console/backend.h"
#include "console/keys.h"
#include "data/record_file.h"
#include "program.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Plays random input into the whole program and checks that it can still be brought back to the
// menu and quit. MonkeyBackend stands in for keyboard and mouse: poll() hands out queued events
// and, when the queue is empty, makes new ones, at random until the budget is spent and then to
// find the way home. FencedFileSystem sits under the session and notes paths outside the allowed
// names. The test wraps the menu functions to count their use, and reads all these records once
// run_program() returns.
long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atol(v) : fallback;
}

// Allows only names in the data directory or in the two drive folders.
class FencedFileSystem : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // A path that breaks the rule is noted here and the call still goes through, so the run
    // continues and the test reports the first one at the end.
    std::vector<std::string> violations;

    int open(const std::string& p) override { return check(p), ForwardingFileSystem::open(p); }
    void rename(const std::string& a, const std::string& b) override {
        check(a), check(b), ForwardingFileSystem::rename(a, b);
    }
    void link(const std::string& a, const std::string& b) override {
        check(a), check(b), ForwardingFileSystem::link(a, b);
    }
    void remove(const std::string& p) override { check(p), ForwardingFileSystem::remove(p); }
    bool exists(const std::string& p) override { return check(p), ForwardingFileSystem::exists(p); }
    data::FolderState folder_state(const std::string& p) override {
        if (p != "A" && p != "B") violations.push_back(p);
        return ForwardingFileSystem::folder_state(p);
    }

  private:
    // One leading "A/" or "B/" is taken off, and what remains must be a plain or a reserved name
    // by itself.
    void check(const std::string& p) {
        std::string name = p;
        if (p.rfind("A/", 0) == 0 || p.rfind("B/", 0) == 0) name = p.substr(2);
        if (!data::is_plain_name(name) && !data::is_reserved_name(name)) violations.push_back(p);
    }
};

// Endless random events; once the budget is spent it steers back to the main menu and quits.
class MonkeyBackend : public console::Backend {
  public:
    MonkeyBackend(unsigned seed, long budget) : rng_(seed), budget_(budget) {}
    // Set by the test after the console is built, because the console needs this backend first. It
    // must be set before the first poll(), which reads the screen through it.
    const console::ScreenBuffer* screen = nullptr;
    long delivered = 0;
    bool quit_sent = false;

    void present(const console::ScreenBuffer&) override {}
    void beep() override {}
    void show_mouse(bool) override {}

    // The timeout is ignored and an event is returned every time, so the program never sees an
    // idle keyboard. The budget is looked at only when the queue is empty, so a long text already
    // queued is delivered in full beyond it.
    std::optional<console::Event> poll(int) override {
        if (!pending_.empty()) return take();
        if (delivered >= budget_) {
            steer_home();
        } else {
            random_input();
        }
        return take();
    }

  private:
    using Event = console::Event;
    // Needs a queue that is not empty. Each branch of random_input() and steer_home() queues at
    // least one event; even an empty word is followed by "\r".
    std::optional<Event> take() {
        Event e = pending_.front();
        pending_.erase(pending_.begin());
        ++delivered;
        // Steering home gets 20000 events beyond the budget. After that the program counts as
        // stuck, and the exception carries the screen it was stuck on.
        if (delivered > budget_ + 20000) {
            throw std::runtime_error("no way back to the main menu; screen:\n" + screen->to_text());
        }
        return e;
    }
    void key(std::string k) { pending_.push_back(Event{Event::Kind::key, std::move(k)}); }
    void text(const std::string& t) {
        for (char c : t) key(std::string(1, c));
    }
    // The place is judged from the screen alone. Text rows index from 0, so substr(32, 12) is
    // columns 33 to 44, while cell() counts from 1.
    bool at_menu() const {
        return screen->row_text(1).substr(32, 12) == "QUARVEL v1.1" &&
               screen->row_text(23).find("COIN INVENTORY PROGRAM") != std::string::npos &&
               screen->cell(2, 5).ch == 201 && screen->cell(12, 12).ch != 0xDA;
    }
    void steer_home() {
        if (at_menu() && !quit_sent) {
            // The quit box: Tab to QUIT, Enter.
            quit_sent = true;
            text("Q\t\r");
            return;
        }
        // Picked blindly, without looking at which prompt is open; repeated tries take the place
        // of knowing the screen.
        static const char* const ways[] = {"?\r", "\x1b", "\r", "N\r", "?", " "};
        text(ways[pick(std::size(ways))]);
    }
    // Gives 0 to n - 1, so n must be at least 1. The distribution's algorithm is left to the
    // standard library, so a seed repeats a run only with the same library.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    void random_input() {
        // At the menu, mostly a function key, so every function is visited often.
        if (at_menu() && pick(5) != 0) {
            text(std::string(1, "PERLACFSMDONT"[pick(13)]));
            return;
        }
        static const char* const words[] = {
            "1",        "25",    ".5",    "0",        "100",  "2",   "5",    "10",
            "Y",        "N",     "y",     "YES",      "?",    "",    "01",   "71",
            "12",       "00",    "3",     "15",       "16",   "20",  "1.5",  "-1",
            "A1",       "40000", "PENNY", "COINMSTR", "../x", "a/b", "1909", "INDIAN HEAD",
            "12345.67", ".",     "1,2",   "\"5\"",    " 25 ", "W",   "S",    "D",
            "V",        "T",     "A",     "B",        "C",    "X"};
        switch (pick(11)) {
            case 10:
                text("?\r");
                break;
            case 0:
            case 1:
            case 2:
                text(std::string(words[pick(std::size(words))]) + "\r");
                break;
            case 3:
                text(std::string(1, "PERLACFSMDONT"[pick(13)]));
                break;
            case 4:
                key(console::key::extended(pick(2) ? 72 : 80));
                break;
            case 5:
                key(std::string(1, "\r\t\x1b ?xcaCAX"[pick(12)]));
                break;
            case 6:
                key(console::key::extended(static_cast<int>(pick(140))));
                break;
            case 7:
                // The length runs from 0 to 299, far past the width of the screen, to overfill
                // input fields.
                text(std::string(pick(300), static_cast<char>('A' + pick(26))) + "\r");
                break;
            case 8:
                key(std::string(1, static_cast<char>(pick(256))));
                break;
            // Only 9 gets here. The click falls within rows 1 to 25 and columns 1 to 80.
            default:
                pending_.push_back(Event{Event::Kind::click,
                                         {},
                                         static_cast<int>(1 + pick(25)),
                                         static_cast<int>(1 + pick(80))});
        }
    }
    std::mt19937 rng_;
    long budget_;
    std::vector<Event> pending_;
};

class MonkeyTest : public SessionTest {};

TEST_F(MonkeyTest, RandomKeysNeverCrashAndQuitEndsTheProgram) {
    const long budget = env_number("QUARVEL_MONKEY_KEYS", 20000);
    const auto seed = static_cast<unsigned>(env_number("QUARVEL_MONKEY_SEED", 20261222));
    std::vector<data::FileDescription> master;
    // Names run from 000010A1 to 000015A1 with 18 to 33 records, and each count matches its file.
    // The face values 1 and 25 are also among the words in random_input(), so random entries can
    // select these files.
    for (int i = 0; i < 6; ++i) {
        std::string name = "0000" + std::to_string(10 + i) + "A1";
        master.push_back(description(18 + i * 3, "CENT", "SERIES " + std::to_string(i),
                                     i < 3 ? 1.0f : 25.0f, "1900", name));
        write_coins(name, numbered_coins(18 + i * 3));
    }
    write_master(master);
    std::filesystem::create_directory(dir / "A");

    MonkeyBackend monkey(seed, budget);
    console::Console monkey_console(monkey);
    monkey.screen = &monkey_console.screen();
    console::MemoryPrinterSink paper_out;
    console::Printer monkey_printer(console::memory_printer(paper_out));
    FencedFileSystem fenced(*real_fs);
    shell::Session session(monkey_console, monkey_printer, clock, fenced);
    // Count how often each function is entered, so a run that never reaches them shows.
    shell::MenuTable table = program_menu();
    std::map<char, long> entered;
    for (shell::MenuEntry& e : table) {
        if (!e.function) continue;
        // The wrapper holds a copy of the old function, so it does not call itself. The counter is
        // held by reference, which stays valid because std::map does not move its elements on
        // later insertions.
        e.function = [inner = e.function, &count = entered[e.key]](shell::Session& ses) {
            ++count;
            inner(ses);
        };
    }
    int status = shell::run_program(session, table);
    std::string counts;
    for (const shell::MenuEntry& e : table) {
        counts += std::string(1, e.key) + "=" + std::to_string(entered[e.key]) + " ";
        if (e.function) {
            // A very small QUARVEL_MONKEY_KEYS can fail here, simply because some function was
            // never picked.
            EXPECT_GT(entered[e.key], 0) << e.key;
        }
    }
    std::printf("monkey: %ld keys, functions entered: %s\n", monkey.delivered, counts.c_str());
    EXPECT_EQ(status, 0);
    // The quit is sent only once the budget is spent, so this and the next check fail if the
    // program ended early.
    EXPECT_TRUE(monkey.quit_sent);
    EXPECT_GE(monkey.delivered, budget);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(fenced.violations.empty()) << fenced.violations.front();
}

}  // namespace
}  // namespace quarvel::testing
