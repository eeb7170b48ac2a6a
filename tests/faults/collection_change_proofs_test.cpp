// The change of several files at once under every failing call, a power cut at every change
// to the disk with every way of losing what was not flushed, and SIGKILL before every call,
// and recover_change itself under the same: in between, no count of an index is past its
// file and no file an index names is missing; once recover_change has run, the collection is
// as before or as after, byte for byte. The totals are printed beside the others.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "data/collection_change.h"
#include "data/collection_change_fixture.h"
#include "data/failure.h"
#include "faults/proof_collection.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

// After the power goes nothing more reaches the disk, the taking back of a failure included.
class DeadAfterTheCut : public data::FaultyFileSystem {
  public:
    DeadAfterTheCut(PowerCutFileSystem& power, long cut_at)
        : FaultyFileSystem(power), power_(power), cut_at_(cut_at) {}

  protected:
    void tick() override {
        if (power_.changes() >= cut_at_) throw PowerCut{};
    }

  private:
    PowerCutFileSystem& power_;
    long cut_at_;
};

// Every call from the Nth on fails, as a process that died there would make none.
class DeadFromCall : public data::FaultyFileSystem {
  public:
    DeadFromCall(data::FileSystem& inner, long n) : FaultyFileSystem(inner), n_(n) {}

  protected:
    void tick() override {
        if (++calls_ >= n_) data::fail_with_errno(EIO);
    }

  private:
    long calls_ = 0;
    long n_;
};

// The real file system without its flushes: what survives a cut or a kill is decided by the
// simulation above it, and the thousands of runs need not wait for the disk.
class WithoutFlushes : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void flush(int) override {}
    void flush_folder(const std::string&) override {}
};

class ChangeProofs : public ChangeFixture {
  protected:
    WithoutFlushes quick{*real_fs};
    data::FaultyFileSystem faulty{quick};

    struct Tally {
        long points = 0;
        long lost = 0;
        int before = 0, after = 0;
    };
    // `was_after` is read once `wrong` is known: the judging sets it.
    void count(Tally& t, const std::string& wrong, const bool& was_after) {
        ++t.points;
        if (!wrong.empty()) {
            ++t.lost;
            ADD_FAILURE() << wrong;
        } else {
            (was_after ? t.after : t.before)++;
        }
    }
    // Recovers on the real file system and judges the result.
    std::string recover_and_judge(const std::string& when, bool& was_after) {
        std::string wrong = between_problem();
        if (!wrong.empty()) return when + ": in between: " + wrong;
        try {
            data::recover_change(quick, "");
        } catch (const data::Error& f) {
            return when + ": recover failed: " + data::describe(f);
        }
        return judge(when, &was_after);
    }
    void commit_over(data::FileSystem& through) {
        data::CollectionChange c(through, "");
        add_change(c);
        c.commit();
    }
};

TEST_F(ChangeProofs, FaultSweep) {
    Tally t;
    for (int e : {ENOSPC, EIO, EACCES}) {
        for (long n = 1;; ++n) {
            write_before();
            faulty.reset_count();
            faulty.fail_call(n, e);
            data::CollectionChange c(faulty, "");
            add_change(c);
            bool failed = false;
            try {
                c.commit();
            } catch (const data::Error& f) {
                failed = true;
                EXPECT_EQ(f.number, data::error_number_for_errno(e)) << data::describe(f);
            }
            const bool fired = faulty.fired();
            faulty.disarm();
            const std::string when =
                "commit, call " + std::to_string(n) + " failing with errno " + std::to_string(e);
            if (!fired) {
                EXPECT_FALSE(failed);
                EXPECT_EQ(snapshot(), with_folders(after_files()));
                break;
            }
            bool was_after = false;
            std::string wrong = recover_and_judge(when, was_after);
            // What the failed commit said is what recover made of it.
            if (wrong.empty() && failed && was_after != c.pending())
                wrong = when + (c.pending() ? ": pending, yet rolled back" : ": done, yet pending");
            if (wrong.empty() && !failed && !was_after) wrong = when + ": success, yet before";
            count(t, wrong, was_after);
            ASSERT_LT(n, 1000);
        }
    }
    // recover_change under every failing call, from every state a death during a commit
    // leaves, then once more with nothing failing.
    long deaths = 0;
    for (long k = 1;; ++k) {
        write_before();
        DeadFromCall dead(quick, k);
        try {
            commit_over(dead);
            break;  // it came to its end before call k
        } catch (const data::Error&) {
        }
        ++deaths;
        const Files left = snapshot();
        for (long n = 1;; ++n) {
            faulty.reset_count();
            faulty.fail_call(n, EIO);
            bool failed = false;
            try {
                data::recover_change(faulty, "");
            } catch (const data::Error&) {
                failed = true;
            }
            const bool fired = faulty.fired();
            faulty.disarm();
            if (!fired) break;
            bool was_after = false;
            const std::string when = "recover after a death at call " + std::to_string(k) +
                                     ", call " + std::to_string(n) + " failing";
            EXPECT_TRUE(failed) << when;
            count(t, recover_and_judge(when, was_after), was_after);
            // The same state again for the next call to fail.
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove_all(entry.path());
            for (const auto& [name, bytes] : left) {
                if (bytes == "folder") {
                    std::filesystem::create_directories(dir / name);
                } else {
                    write_bytes(name, bytes);
                }
            }
            ASSERT_LT(n, 1000);
        }
        ASSERT_LT(k, 1000);
    }
    EXPECT_GT(deaths, 20);
    std::printf("fault sweep: %ld fault points tried, %ld lost data (collection change)\n",
                t.points, t.lost);
    EXPECT_GT(t.before, 0);
    EXPECT_GT(t.after, 0);
    EXPECT_EQ(t.lost, 0);
}

TEST_F(ChangeProofs, PowerCutAtEveryChange) {
    Tally t;
    for (long n = 1;; ++n) {
        write_before();
        PowerCutFileSystem power(quick, {"", "A"});
        power.cut_at(n);
        DeadAfterTheCut dead(power, n);
        bool cut = false;
        try {
            commit_over(dead);
        } catch (const PowerCut&) {
            cut = true;
        }
        if (!cut) {
            EXPECT_EQ(snapshot(), with_folders(after_files()));
            break;
        }
        for (auto loss : PowerCutFileSystem::losses) {
            power.restore(loss);
            const std::string when = "commit cut at change " + std::to_string(n) + ", loss " +
                                     std::to_string(static_cast<int>(loss));
            const Files left = snapshot();
            bool was_after = false;
            count(t, recover_and_judge(when, was_after), was_after);
            // The power goes again while recover_change finishes or takes back what a killed
            // process left (the other losses leave less of the same).
            if (loss != PowerCutFileSystem::Loss::nothing) continue;
            for (long m = 1;; ++m) {
                for (const auto& entry : std::filesystem::directory_iterator(dir))
                    std::filesystem::remove_all(entry.path());
                for (const auto& [name, bytes] : left) {
                    if (bytes == "folder") {
                        std::filesystem::create_directories(dir / name);
                    } else {
                        write_bytes(name, bytes);
                    }
                }
                PowerCutFileSystem again(quick, {"", "A"});
                again.cut_at(m);
                DeadAfterTheCut dead_again(again, m);
                try {
                    data::recover_change(dead_again, "");
                    break;
                } catch (const PowerCut&) {
                }
                for (auto second : PowerCutFileSystem::losses) {
                    again.restore(second);
                    bool after_again = false;
                    count(
                        t,
                        recover_and_judge(when + ", recover cut at change " + std::to_string(m) +
                                              ", loss " + std::to_string(static_cast<int>(second)),
                                          after_again),
                        after_again);
                }
                ASSERT_LT(m, 1000);
            }
        }
        ASSERT_LT(n, 1000);
    }
    std::printf("power cut: %ld cut points, %ld losses (collection change)\n", t.points, t.lost);
    EXPECT_GT(t.before, 0);
    EXPECT_GT(t.after, 0);
    EXPECT_EQ(t.lost, 0);
}

TEST_F(ChangeProofs, KilledBeforeEveryCall) {
    Tally t;
    for (long n = 1;; ++n) {
        write_before();
        const bool killed =
            killed_at_call(quick, n, [&](data::FileSystem& killer) { commit_over(killer); });
        if (!killed) {
            EXPECT_EQ(snapshot(), with_folders(after_files()));
            break;
        }
        bool was_after = false;
        count(t, recover_and_judge("killed at call " + std::to_string(n), was_after), was_after);
        ASSERT_LT(n, 1000);
    }
    std::printf("crash: %ld kill points, %ld losses (collection change)\n", t.points, t.lost);
    EXPECT_GT(t.before, 0);
    EXPECT_GT(t.after, 0);
    EXPECT_EQ(t.lost, 0);
}

}  // namespace
}  // namespace quarvel::testing
