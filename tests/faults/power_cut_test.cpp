// The durability proofs for every function that writes: the order of flushes, renames and
// removals in its call log; a power cut at every change it makes to the disk, with every
// way of losing what was not flushed; and a SIGKILL before every call. After each, start-up
// and the collection check must find every coin file, old or new, and no coin record lost
// or file named twice. The totals are printed for the closing report.
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "data/collection_check.h"
#include "data/failure.h"
#include "faults/proof_collection.h"
#include "program.h"
#include "shell/control.h"
#include "shell/main_menu.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using data::FindingKind;

// One writing function under proof, with the answers it is given and what its call log and the
// disk may show afterwards. The three tests below run the same list of these. Entries are filled
// by position, so one that needs the last flag must also pass an empty `changes` before it.
struct Scenario {
    const char* name;
    char menu_key;
    // Run again for every attempt, because an attempt uses up the keys it queued.
    std::function<void(console::ScriptedBackend&)> script;
    // What a cut may leave, as the order of this function's writes allows (see README).
    std::set<FindingKind> may_leave;
    // The order its call log must show, each entry after the one before.
    std::vector<std::string> order;
    // The coin file whose records it changes in place on purpose; a cut in the middle may
    // leave the one record being written as neither the old nor the new one.
    std::string changes = {};
    // Run on a file system that keeps one name per file, as one without hard links does.
    bool one_name_per_file = false;
};

// Refuses second names for a file, as a file system without hard links does.
class OneNamePerFile : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // EPERM is what link() gives on Linux where the file system has no hard links, so the code
    // under test takes the path it would take there. Other calls are passed on unchanged.
    void link(const std::string&, const std::string& new_name) override {
        data::fail_with_errno(EPERM, new_name);
    }
};

// What an entry may leave follows from its order of writes. An empty set means that no cut may
// leave a finding, as with the sorts, which build the new file beside the old one and rename it
// into place. Where two files must change in turn, a cut between them leaves them out of step, and
// the set names the ways that can show.
std::vector<Scenario> scenarios() {
    using K = console::ScriptedBackend;
    return {
        {"add entries",
         'E',
         [](K& k) {
             // Face value 25 and item 1 choose 000025A1. The new record is written and flushed
             // before the count in COINMSTR, so a cut between the two leaves a record past the
             // count, which is allowed, and never a count past the records.
             k.line("25"), k.line("1"), k.keys("A");
             k.line("1950"), k.line("NEW"), k.line("12"), k.line("1"), k.line("1"), k.line("2");
             k.line(""), k.keys("?");
         },
         {FindingKind::data_past_count},
         {"write 000025A1", "flush 000025A1", "write COINMSTR", "flush COINMSTR"}},
        {"change coin data",
         'E',
         [](K& k) {
             // Changes the first record in place. The number of records stays the same, so the
             // expected order has no COINMSTR entry.
             k.line("25"), k.line("1"), k.keys("C\r");
             k.line(""), k.line("CHANGED"), k.line(""), k.line(""), k.line(""), k.line("");
             k.keys("?");
         },
         {},
         {"write 000025A1", "flush 000025A1"},
         "000025A1"},
        {"blank the last record",
         'E',
         [](K& k) {
             // The length is given because the key code starts with a zero byte; without it the
             // string would end there and be empty. Four steps down from record 1 reach record 5,
             // the last of 000025A2.
             const std::string down("\0P", 2);
             k.line("25"), k.line("2"), k.keys("C" + down + down + down + down + "\r");
             k.line(" "), k.line(""), k.line(""), k.line(""), k.line(""), k.line("");
             k.keys("?");
         },
         {FindingKind::data_past_count},
         {"write 000025A2", "flush 000025A2", "write COINMSTR", "flush COINMSTR"},
         "000025A2"},
        {"sort one file",
         'S',
         [](K& k) { k.line("25"), k.line("1"), k.keys("V"); },
         {},
         {"create COINSORT.NEW", "flush COINSORT.NEW", "rename COINSORT.NEW 000025A1",
          "flush-folder ."}},
        {"sort master file",
         'M',
         [](K&) {},
         {},
         {"link COINMSTR COINMSTR.BAK", "create COINMSTR.NEW", "flush COINMSTR.NEW",
          "rename COINMSTR.NEW COINMSTR", "flush-folder ."}},
        {"sort master file, no second names",
         'M',
         [](K&) {},
         {},
         {"create COINMSTR.NEW", "flush COINMSTR.NEW", "rename COINMSTR.NEW COINMSTR.BAK",
          "flush-folder .", "create COINMSTR.NEW", "flush COINMSTR.NEW",
          "rename COINMSTR.NEW COINMSTR", "flush-folder ."},
         {},
         true},
        {"create new file (copy)",
         'N',
         [](K& k) {
             // Copies the whole of 000025A1 with its holdings. The names A1 and A2 of face value
             // 25 are taken, so the copy becomes 000025A3. COINMSTR is written first but flushed
             // last, so after a cut either side may be on the disk without the other: a
             // description with no file or a short one, or a file with no description.
             k.line("Y"), k.line("25"), k.line("1"), k.line("Y"), k.line("Y");
             k.line("QUARTER"), k.line("COPY"), k.line("25"), k.line("1932"), k.line("Y");
         },
         {FindingKind::count_past_file, FindingKind::missing_file, FindingKind::orphan_file},
         {"write COINMSTR", "write 000025A3", "flush 000025A3", "flush-folder .",
          "flush COINMSTR"}},
        {"create new file",
         'N',
         [](K& k) {
             k.line("N"), k.line("HALF CENT"), k.line("LIBERTY CAP"), k.line(".5");
             k.line("1793"), k.line("Y");
         },
         {FindingKind::count_past_file, FindingKind::missing_file, FindingKind::orphan_file},
         {"write COINMSTR", "write 0000005A", "flush 0000005A", "flush-folder .",
          "flush COINMSTR"}},
        {"edit file description",
         'D',
         [](K& k) {
             // Five empty answers come before the new file name. The description is flushed before
             // the coin file is renamed, so a cut between them leaves RENAMED described but
             // missing and 000025A1 present but not described.
             k.line("25"), k.line("1"), k.line("YES");
             for (int i = 0; i < 5; ++i) k.line("");
             k.line("RENAMED"), k.line("Y");
         },
         {FindingKind::missing_file, FindingKind::orphan_file},
         {"write COINMSTR", "flush COINMSTR", "rename 000025A1 RENAMED", "flush-folder ."}},
        {"delete one file",
         'O',
         [](K& k) { k.line("25"), k.line("2"), k.line("Y"); },
         {FindingKind::orphan_file},
         {"create COINMSTR.NEW", "flush COINMSTR.NEW", "rename COINMSTR.NEW COINMSTR",
          "flush-folder .", "remove 000025A2", "flush-folder ."},
         "000025A2"},
        {"merge two files",
         'T',
         [](K& k) {
             // Merges items 1 and 2 of face value 25. As with the copy, the result takes the next
             // name, 000025A3, and COINMSTR is flushed after it.
             k.line("25"), k.line("1"), k.line("25"), k.line("2"), k.line("Y"), k.line("Y");
             k.line("MERGED"), k.line("");
         },
         {FindingKind::count_past_file, FindingKind::missing_file, FindingKind::orphan_file},
         {"write COINMSTR", "write 000025A3", "flush 000025A3", "flush-folder .",
          "flush COINMSTR"}},
        {"archive",
         'A',
         [](K& k) { k.keys("\r\r"), k.line("25"), k.line("1"), k.line(""); },
         {FindingKind::orphan_file, FindingKind::count_past_file},
         {"flush-folder A", "write A/000025A1.NDX", "flush A/000025A1.NDX", "flush A/COINMSTR.NDX",
          "flush-folder A", "rename COINMSTR.NEW COINMSTR", "flush-folder .", "remove 000025A1",
          "flush-folder ."}},
        {"recall",
         'A',
         [](K& k) { k.keys("\t\r\r"), k.line(""), k.line("1"), k.line("Y"); },
         {FindingKind::count_past_file, FindingKind::missing_file, FindingKind::orphan_file,
          FindingKind::missing_archive_copy},
         {"write 000050A1", "flush 000050A1", "flush-folder .", "flush COINMSTR",
          "remove A/000050A1.NDX", "flush-folder A"}},
    };
}

// The file system a scenario runs on: `fs` itself, or `fs` without second names.
data::FileSystem& on(const Scenario& sc, data::FileSystem& fs, OneNamePerFile& one_name) {
    // The callers build `one_name` over the same `fs`, so calls it passes on still reach the log,
    // the power cut or the kill. A refused link stops in `one_name` and is not seen below it.
    return sc.one_name_per_file ? static_cast<data::FileSystem&>(one_name) : fs;
}

// The steps the three tests share: rebuild the collection, queue the keys, run the function, then
// judge what is on the disk. Each attempt must start from fixture(), since the one before it has
// changed or damaged the files.
class Proofs : public ProofCollectionTest {
  protected:
    void fixture() {
        // The harness session must let go of its files before the folder is emptied under it.
        s.close_all();
        write_proof_collection();
    }
    void script(const Scenario& sc) {
        // A new backend drops keys left over from an attempt that was cut short; they would
        // otherwise answer the next one's questions. It replaces the old backend whole, so the
        // screen has to be attached again.
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        sc.script(keys);
    }
    static shell::MenuFunction fn(const Scenario& sc) { return menu_function(sc.menu_key); }

    // Every non-blank record of the fixture, wherever a file may hold it afterwards.
    std::multiset<std::string> records_anywhere() const {
        // A multiset, because the same record may stand in more than one file: 000025A2 and the
        // archived 000050A1 both start at 1916. With a plain set, losing one of two equal records
        // would go unseen.
        std::multiset<std::string> all;
        // Archive and recall move coin files between the two folders, so a record counts as kept
        // in either.
        for (const auto& folder : {dir, dir / "A"}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (!entry.is_regular_file()) continue;
                const std::string name = entry.path().filename().string();
                // Names starting with COINMSTR hold descriptions, not coins, so the master file,
                // its backup and its new copy are passed over; COINMSTR.TMP is read like a coin
                // file. A half-made COINSORT.NEW is read too.
                if (name.rfind("COINMSTR", 0) == 0 && name != "COINMSTR.TMP") continue;
                std::string b = read_bytes(std::filesystem::relative(entry.path(), dir));
                // Coin records are 40 bytes long. A torn tail is left out: in a file of 100 bytes
                // the records at 0 and 40 are taken, and the one at 80 would end at 120. Blank
                // records go in as well, which does no harm, as judge() looks up only the
                // fixture's own.
                for (std::size_t off = 0; off + 40 <= b.size(); off += 40)
                    all.insert(b.substr(off, 40));
            }
        }
        return all;
    }
    static std::multiset<std::string> fixture_records(const Scenario& sc) {
        struct File {
            const char* name;
            int count, first_year;
        };
        std::multiset<std::string> all;
        // These names, counts and first years must match write_proof_collection(); a record listed
        // here but not written there would be reported as lost in every scenario.
        for (const File& f : {File{"000025A1", 12, 1932}, File{"000025A2", 5, 1916},
                              File{"000001A1", 3, 1859}, File{"A/000050A1.NDX", 4, 1916}}) {
            // A file changed in place is left out whole, not just its one changed record. For
            // "change coin data" the 12 records of 000025A1 go and 5 + 3 + 4 = 12 remain to be
            // looked for.
            if (sc.changes == f.name) continue;
            for (const auto& r : numbered_coins(f.count, f.first_year)) all.insert(bytes_of(r));
        }
        return all;
    }

    // Start-up on what is left, then the check; returns what is wrong, empty when nothing.
    std::string judge(const Scenario& sc, const std::multiset<std::string>& before) {
        std::string wrong;
        {
            // The real file system, not the one that failed: this is the next start of the program
            // on what the disk holds.
            auto real = data::make_posix_file_system();
            shell::Session fresh(con, printer, clock, *real);
            keys = console::ScriptedBackend{};
            keys.line("2");  // a missing master file ends the start
            if (!shell::open_master_at_start(fresh)) return "no master file at start-up";
            // The start-up session gives up its files before the check reads them.
            fresh.close_all();
            for (const auto& f : data::check_collection(*real, "", {"A"})) {
                // A finding is passed over by its kind alone, whichever file it concerns.
                if (sc.may_leave.count(f.kind) != 0) continue;
                wrong +=
                    std::string(data::kind_name(f.kind)) + " " + f.file + ": " + f.detail + "; ";
            }
        }
        const auto after = records_anywhere();
        for (const auto& r : before) {
            // More copies than before are fine, since a record may stand in both the old and the
            // new file. Fewer are a loss: a record the fixture held twice and that is now found
            // once gives 1 < 2.
            if (after.count(r) < before.count(r)) {
                wrong += "a record is lost; ";
                break;
            }
        }
        return wrong;
    }
};

// Looks for `order` as a subsequence of the log, so other calls may lie between its entries. Each
// search begins after the last match. In "delete one file" the second "flush-folder ." must
// therefore be a call made after the remove, not the earlier one found again.
void expect_in_order(const std::vector<std::string>& calls, const std::vector<std::string>& order,
                     const char* name) {
    std::size_t at = 0;
    for (const auto& want : order) {
        auto it = std::find(calls.begin() + static_cast<std::ptrdiff_t>(at), calls.end(), want);
        if (it == calls.end()) {
            std::string log;
            for (const auto& c : calls) log += "  " + c + "\n";
            ADD_FAILURE() << name << ": \"" << want << "\" missing or out of order in\n" << log;
            return;
        }
        // One past the match, so that a single call cannot stand for two entries.
        at = static_cast<std::size_t>(it - calls.begin()) + 1;
    }
}

// Runs each function once without a fault and compares its calls with the order the other two
// proofs rest on.
TEST_F(Proofs, CallOrderOfEveryWritingFunction) {
    for (const Scenario& sc : scenarios()) {
        fixture();
        CallLog log(*real_fs);
        OneNamePerFile one_name(log);
        shell::Session session(con, printer, clock, on(sc, log, one_name));
        session.open_master();
        // Start-up is not run here, so the count is taken from the file's length.
        session.master_count = data::count_from_length(session.master().length());
        script(sc);
        try {
            fn(sc)(session);
        } catch (const shell::BackToMenu&) {
        }
        // Closing before the log is read lets any calls made on closing appear in it.
        session.close_all();
        expect_in_order(log.calls, sc.order, sc.name);
        // Nothing is removed before the flushes that make its replacement durable.
        EXPECT_TRUE(judge(sc, {}).empty()) << sc.name << ": " << judge(sc, {});
    }
}

// Cuts at change 1, then 2, and so on, rebuilding the collection each time, until a run comes to
// its end uncut. The number of changes need not be known: a function that makes six is cut for n
// from 1 to 6 and finishes at 7.
TEST_F(Proofs, PowerCutAtEveryChange) {
    long points = 0, losses = 0;
    for (const Scenario& sc : scenarios()) {
        const auto before = fixture_records(sc);
        long scenario_points = 0;
        for (long n = 1;; ++n) {
            fixture();
            bool cut = false;
            {
                PowerCutFileSystem power(*real_fs, {"", "A"});
                power.cut_at(n);
                OneNamePerFile one_name(power);
                shell::Session session(con, printer, clock, on(sc, power, one_name));
                session.open_master();
                session.master_count = data::count_from_length(session.master().length());
                script(sc);
                try {
                    fn(sc)(session);
                } catch (const PowerCut&) {
                    cut = true;
                } catch (const shell::BackToMenu&) {
                }
                // The session's files are closed before restore() puts the disk into the states to
                // be judged.
                session.close_all();
                // No cut means that change n was never reached, so every change of this scenario
                // has had its turn.
                if (!cut) break;
                // The same cut is judged once for every way of losing unflushed data, so each adds
                // several points to the total.
                for (auto loss : PowerCutFileSystem::losses) {
                    power.restore(loss);
                    ++points;
                    ++scenario_points;
                    const std::string wrong = judge(sc, before);
                    if (!wrong.empty()) {
                        ++losses;
                        ADD_FAILURE() << sc.name << ", cut at change " << n << ", loss "
                                      << static_cast<int>(loss) << ": " << wrong;
                    }
                }
            }
            // Stops a function that never runs to its end from looping for ever. A fatal failure,
            // so it ends the whole test.
            ASSERT_LT(n, 2000) << sc.name << " never finished";
        }
        // Without this, a script turned away before its first write would pass with nothing
        // proved.
        EXPECT_GT(scenario_points, 0) << sc.name;
    }
    std::printf("power cut: %ld cut points, %ld losses\n", points, losses);
    EXPECT_EQ(losses, 0);
}

// A kill takes the process but not the system, so what was written stays even if it was not
// flushed. This proves the order of the calls alone, while the power cut also proves the flushes.
TEST_F(Proofs, KilledBeforeEveryCall) {
    long points = 0, losses = 0;
    for (const Scenario& sc : scenarios()) {
        const auto before = fixture_records(sc);
        SCOPED_TRACE(sc.name);
        for (long n = 1;; ++n) {
            fixture();
            // The body runs in a forked child, so the keys it uses and the session it opens do not
            // touch the parent's. What it did to the disk is all that the parent gets to judge.
            const bool killed = killed_at_call(*real_fs, n, [&](data::FileSystem& killer) {
                OneNamePerFile one_name(killer);
                shell::Session child(con, printer, clock, on(sc, killer, one_name));
                child.open_master();
                child.master_count = data::count_from_length(child.master().length());
                script(sc);
                // The way back to the menu is a normal end and must be caught here;
                // killed_at_call() takes an exception that escapes as a failed run.
                try {
                    fn(sc)(child);
                } catch (const shell::BackToMenu&) {
                }
            });
            if (!killed) break;
            ++points;
            const std::string wrong = judge(sc, before);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << sc.name << ", killed at call " << n << ": " << wrong;
            }
            ASSERT_LT(n, 2000) << sc.name << " never finished";
        }
    }
    std::printf("crash: %ld kill points, %ld losses\n", points, losses);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
