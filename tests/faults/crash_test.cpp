// The two whole-file rewrites killed with SIGKILL before every file-system call they make
// (and so between every two of them): the file left behind is always the old one or the new
// one, whole.
#include <gtest/gtest.h>

#include "faults/proof_collection.h"
#include "maintenance/sort_master_file.h"
#include "maintenance/sort_one_file.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class CrashTest : public SessionTest {
  protected:
    void fixture() {
        std::vector<data::FileDescription> master;
        for (int i = 0; i < 40; ++i) {
            // Names out of order, so the sort moves them.
            std::string name = "0000" + std::to_string(99 - i) + "A1";
            master.push_back(description(i == 0 ? 300 : 3, "CENT", "SERIES", i == 0 ? 25.0f : 1.0f,
                                         "1900", name));
        }
        write_master(master);
        auto coins = numbered_coins(300);
        std::reverse(coins.begin(), coins.end());
        write_coins("000099A1", coins);
    }

    // Runs `fn` in a child killed at call `n`; returns false when the child ran to the end
    // without reaching call n.
    bool run_killed(const shell::MenuFunction& fn, const std::function<void()>& script, long n) {
        fixture();
        return killed_at_call(*real_fs, n, [&](data::FileSystem& killer) {
            shell::Session child(con, printer, clock, killer);
            child.open_master();
            child.master_count = data::count_from_length(child.master().length());
            script();
            fn(child);
        });
    }

    // Kills the rewrite at every call it makes; each time `file` must be old or new.
    void kill_everywhere(const shell::MenuFunction& fn, const std::function<void()>& script,
                         const std::string& file) {
        fixture();
        const std::string old_bytes = read_bytes(file);
        run_killed(fn, script, 1'000'000);  // a run without a kill gives the new file
        const std::string new_bytes = read_bytes(file);
        ASSERT_TRUE(old_bytes != new_bytes) << "the rewrite changed nothing";
        long points = 0;
        int saw_old = 0, saw_new = 0;
        for (long n = 1; run_killed(fn, script, n); ++n) {
            ++points;
            const std::string now = read_bytes(file);
            if (now == old_bytes) {
                ++saw_old;
            } else if (now == new_bytes) {
                ++saw_new;
            } else {
                ADD_FAILURE() << file << " is neither old nor new after a kill at call " << n;
            }
        }
        EXPECT_GT(points, 5);
        EXPECT_GT(saw_old, 0);
        std::printf("%s: killed at %ld points, old %d times, new %d times\n", file.c_str(), points,
                    saw_old, saw_new);
    }
};

TEST_F(CrashTest, SortOneFileIsOldOrNew) {
    kill_everywhere(
        maintenance::sort_one_file,
        [&] {
            keys = {};
            keys.line("25");
            keys.line("1");
            keys.keys("D");
        },
        "000099A1");
}

TEST_F(CrashTest, MasterFileSortIsOldOrNew) {
    kill_everywhere(
        maintenance::sort_master_file, [] {}, data::master_file_name);
}

}  // namespace
}  // namespace quarvel::testing
