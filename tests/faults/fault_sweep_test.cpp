// Every function that writes, with the Nth file-system call failing for every N it reaches
// and for a full disk, an I/O error and a refused permission: afterwards the error trap has
// reopened the master file and no coin record or FileDescription the collection held is
// lost. The totals are printed, so a run reports the fault points tried and the losses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "data/failure.h"
#include "data/record_file.h"
#include "faults/proof_collection.h"
#include "program.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

struct Scenario {
    const char* name;
    char menu_key;
    std::function<void(console::ScriptedBackend&)> script;
    // Names of coin files whose records the function may drop or change on purpose.
    std::set<std::string> may_change;
    // A name the function gives a file in place of another: once the rename is done the
    // new name holds what the old one did, even when a later flush fails.
    std::map<std::string, std::string> renames = {};
};

class FaultSweep : public ProofCollectionTest {
  protected:
    // Every non-blank coin record and every file name the collection holds: in the master
    // file with its coin files, and in the archive index with its copies.
    struct Holdings {
        std::multiset<std::string> records;
        std::set<std::string> names;
    };
    Holdings holdings(const std::set<std::string>& skip) const {
        Holdings h;
        auto take = [&](const std::vector<data::FileDescription>& index, int count,
                        const std::string& folder, const std::string& ext) {
            for (int i = 0; i < count && i < static_cast<int>(index.size()); ++i) {
                const auto& d = index[static_cast<std::size_t>(i)];
                std::string name = d.file_name.trimmed();
                if (name.empty() || skip.count(name)) continue;
                h.names.insert(name);
                auto recs = read_coins(folder + name + ext);
                for (int k = 0; k < d.record_count && k < static_cast<int>(recs.size()); ++k) {
                    if (!recs[static_cast<std::size_t>(k)].is_blank()) {
                        h.records.insert(bytes_of(recs[static_cast<std::size_t>(k)]));
                    }
                }
            }
        };
        auto master = read_master();
        take(master, static_cast<int>(master.size()), "", "");
        auto index = read_index();
        take(index, static_cast<int>(index.size()), "A/", ".NDX");
        return h;
    }
    std::vector<data::FileDescription> read_index() const {
        std::string b = read_bytes("A/COINMSTR.NDX");
        std::vector<data::FileDescription> out;
        for (std::size_t off = 0; off + 68 <= b.size(); off += 68) {
            data::FileDescription::Bytes raw;
            std::copy_n(reinterpret_cast<const std::uint8_t*>(b.data()) + off, 68, raw.begin());
            out.push_back(data::FileDescription::decode(raw));
        }
        return out;
    }
    // Every record anywhere on the disk or the diskette, whatever file holds it.
    std::multiset<std::string> all_records() const {
        std::multiset<std::string> all;
        for (const auto& folder : {dir, dir / "A"}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (!entry.is_regular_file()) continue;
                std::string b = read_bytes(std::filesystem::relative(entry.path(), dir));
                for (std::size_t off = 0; off + 40 <= b.size(); off += 40)
                    all.insert(b.substr(off, 40));
            }
        }
        return all;
    }
    std::set<std::string> all_names() const {
        std::set<std::string> names;
        for (const auto& d : read_master()) names.insert(d.file_name.trimmed());
        for (const auto& d : read_index()) names.insert(d.file_name.trimmed());
        return names;
    }

    struct Tally {
        long points = 0;
        long lost = 0;
    };

    Tally sweep(const Scenario& sc, int errno_value) {
        Tally t;
        const shell::MenuFunction fn = menu_function(sc.menu_key);
        for (long n = 1;; ++n) {
            s.close_all();
            fs.disarm();
            write_proof_collection();
            const Holdings before = holdings(sc.may_change);
            open_master();
            keys = console::ScriptedBackend{};
            keys.watch(&con.screen());
            sc.script(keys);
            keys.line("");  // the error trap's PRESS ENTER
            fs.reset_count();
            fs.fail_call(n, errno_value);
            int number = 0;
            try {
                number = run_trapped(fn);
            } catch (const console::ScriptExhausted& e) {
                ADD_FAILURE() << sc.name << " call " << n << ": " << e.what();
                break;
            }
            if (!fs.fired()) {
                EXPECT_EQ(number, 0) << sc.name;
                break;
            }
            ++t.points;
            EXPECT_EQ(number, data::error_number_for_errno(errno_value))
                << sc.name << " call " << n;
            // The trap reopened the master file and it reads.
            fs.disarm();
            EXPECT_TRUE(s.is_open(shell::Slot::master)) << sc.name << " call " << n;
            if (s.is_open(shell::Slot::master)) {
                EXPECT_NO_THROW(s.master().length());
            }
            s.close_all();
            const auto after_records = all_records();
            const auto after_names = all_names();
            bool lost = false;
            for (const auto& r : before.records) {
                if (after_records.count(r) < before.records.count(r)) lost = true;
            }
            for (const auto& name : before.names) {
                const auto renamed = sc.renames.find(name);
                const bool held =
                    after_names.count(name) != 0 ||
                    (renamed != sc.renames.end() && after_names.count(renamed->second));
                if (!held) lost = true;
            }
            if (lost) {
                ++t.lost;
                ADD_FAILURE() << sc.name << ": data lost when call " << n << " failed with errno "
                              << errno_value;
            }
        }
        return t;
    }
};

std::vector<Scenario> scenarios() {
    return {
        {"add entries",
         'E',
         [](console::ScriptedBackend& k) {
             k.line("25"), k.line("1"), k.keys("A");
             k.line("1950"), k.line("NEW"), k.line("12"), k.line("1"), k.line("1"), k.line("2");
             k.line(""), k.keys("?");
         },
         {}},
        {"change coin data",
         'E',
         [](console::ScriptedBackend& k) {
             k.line("25"), k.line("1"), k.keys("C\r");
             k.line(""), k.line("CHANGED"), k.line(""), k.line(""), k.line(""), k.line("");
             k.keys("?");
         },
         {"000025A1"}},
        {"sort one file",
         'S',
         [](console::ScriptedBackend& k) { k.line("25"), k.line("1"), k.keys("V"); },
         {}},
        {"sort master file", 'M', [](console::ScriptedBackend&) {}, {}},
        {"create new file (copy)",
         'N',
         [](console::ScriptedBackend& k) {
             k.line("Y"), k.line("25"), k.line("1"), k.line("Y"), k.line("Y");
             k.line("QUARTER"), k.line("COPY"), k.line("25"), k.line("1932"), k.line("Y");
         },
         {}},
        {"edit file description",
         'D',
         [](console::ScriptedBackend& k) {
             k.line("25"), k.line("1"), k.line("YES");
             for (int i = 0; i < 5; ++i) k.line("");
             k.line("RENAMED"), k.line("Y");
         },
         {},
         {{"000025A1", "RENAMED"}}},
        {"delete one file",
         'O',
         [](console::ScriptedBackend& k) { k.line("25"), k.line("2"), k.line("Y"); },
         {"000025A2"}},
        {"merge two files",
         'T',
         [](console::ScriptedBackend& k) {
             k.line("25"), k.line("1"), k.line("25"), k.line("2"), k.line("Y"), k.line("Y");
             k.line("MERGED"), k.line("");
         },
         {}},
        {"archive",
         'A',
         [](console::ScriptedBackend& k) { k.keys("\r\r"), k.line("25"), k.line("1"), k.line(""); },
         {}},
        {"recall",
         'A',
         [](console::ScriptedBackend& k) {
             k.keys("\t\r\r"), k.line(""), k.line("1"), k.line("Y");
         },
         {}},
    };
}

TEST_F(FaultSweep, NothingLostWhateverCallFails) {
    Tally total;
    for (const Scenario& sc : scenarios()) {
        if (!menu_function(sc.menu_key)) continue;
        for (int e : {ENOSPC, EIO, EACCES}) {
            Tally t = sweep(sc, e);
            EXPECT_GT(t.points, 0) << sc.name << " reached no file-system call";
            total.points += t.points;
            total.lost += t.lost;
        }
    }
    std::printf("fault sweep: %ld fault points tried, %ld lost data\n", total.points, total.lost);
    EXPECT_EQ(total.lost, 0);
}

}  // namespace
}  // namespace quarvel::testing
