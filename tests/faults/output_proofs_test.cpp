// The durability proofs for every file given with -o: each file-system call failing in
// turn, a power cut at every change with every way of losing what was not flushed, and a
// SIGKILL before every call. Afterwards the output holds the old bytes or the new ones,
// whole, and a failure that the program saw leaves no scratch file. The totals are printed
// beside the other proofs'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "cli/cli_fixture.h"
#include "cli/output_writers.h"
#include "faults/proof_collection.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// Once the power is gone nothing reaches the disk, not even the removal an unwinding output
// tries on its way out.
class DarkAfterTheCut : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void remove(const std::string& path) override {
        if (dark) throw PowerCut{};
        ForwardingFileSystem::remove(path);
    }
    bool dark = false;
};

class OutputProofs : public CliTest {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(root);
        write_master({description(12, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                      description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        write_coins("000025A1", numbered_coins(12, 1932));
        write_coins("000001A1", numbered_coins(3, 1859));
        fs::create_directory(root / "outputs");
    }
    void TearDown() override { fs::current_path(previous_); }

    // Relative names, as the power-cut simulation watches folders by the name they are
    // reached under.
    static constexpr const char* folder = "outputs";
    static constexpr const char* path = "outputs/result";
    static constexpr const char* old_bytes = "the output of an earlier run\n";

    void reset() {
        fs::remove_all(root / folder);
        fs::create_directory(root / folder);
        write_bytes(root / path, old_bytes);
    }
    cli::Context job_on(data::FileSystem& on) {
        return cli::Context{"collection", on, out, err, &in};
    }
    // What a run that nothing disturbs writes.
    std::string new_bytes(const OutputWriter& w) {
        reset();
        EXPECT_EQ(w.run(job_on(*real_fs), path), 0) << w.name << ": " << err.str();
        const std::string bytes = read_bytes(root / path);
        EXPECT_NE(bytes, old_bytes) << w.name;
        return bytes;
    }
    // "" when the output is old or new, whole; otherwise what is wrong.
    std::string judge(const OutputWriter& w, const std::string& fresh, bool scratch_allowed) const {
        const std::string now = read_bytes(root / path);
        if (!fs::is_regular_file(root / path)) return "the output is gone";
        if (now != old_bytes && w.content(now) != w.content(fresh))
            return "the output is neither old nor new";
        if (!scratch_allowed) {
            for (const auto& e : fs::directory_iterator(root / folder)) {
                if (e.path().filename() != "result") return "left " + e.path().string();
            }
        }
        return {};
    }

    fs::path previous_;
};

TEST_F(OutputProofs, CallOrderOfEveryOutput) {
    for (const OutputWriter& w : output_writers()) {
        reset();
        CallLog log(*real_fs);
        ASSERT_EQ(w.run(job_on(log), path), 0) << w.name << ": " << err.str();
        std::string scratch;
        for (const std::string& call : log.calls) {
            if (call.starts_with("create outputs/result.")) scratch = call.substr(7);
            EXPECT_NE(call, std::string("write ") + path) << w.name << ": written in place";
        }
        ASSERT_FALSE(scratch.empty()) << w.name << ": no fresh scratch file";
        std::vector<std::string> order = {"create " + scratch, "flush " + scratch,
                                          "rename " + scratch + " " + path,
                                          std::string("flush-folder ") + folder};
        // SQLite and the spreadsheet library write the file themselves, past the seam.
        if (!w.library) order.insert(order.begin() + 1, "write " + scratch);
        std::size_t at = 0;
        for (const std::string& want : order) {
            const auto it = std::find(log.calls.begin() + static_cast<std::ptrdiff_t>(at),
                                      log.calls.end(), want);
            ASSERT_NE(it, log.calls.end()) << w.name << ": \"" << want << "\" missing or late";
            at = static_cast<std::size_t>(it - log.calls.begin()) + 1;
        }
    }
}

TEST_F(OutputProofs, FaultSweep) {
    long points = 0, lost = 0;
    for (const OutputWriter& w : output_writers()) {
        const std::string fresh = new_bytes(w);
        for (int e : {ENOSPC, EIO, EACCES}) {
            long reached = 0;
            for (long n = 1;; ++n) {
                reset();
                fs.disarm();
                fs.reset_count();
                fs.fail_call(n, e);
                const int status = w.run(job_on(fs), path);
                fs.disarm();
                if (!fs.fired()) {
                    EXPECT_EQ(status, 0) << w.name;
                    EXPECT_TRUE(w.content(read_bytes(root / path)) == w.content(fresh)) << w.name;
                    break;
                }
                ++points, ++reached;
                if (status == 0 && w.library) {
                    // Only the tidying up failed, once the output was in place: it is new and
                    // whole, and at most the library's emptied scratch folder stays.
                    EXPECT_TRUE(w.content(read_bytes(root / path)) == w.content(fresh))
                        << w.name << " call " << n;
                    for (const auto& left : fs::directory_iterator(root / folder)) {
                        if (left.path().filename() == "result") continue;
                        EXPECT_TRUE(fs::is_directory(left.path()) && fs::is_empty(left.path()))
                            << w.name << " call " << n << " left " << left.path();
                    }
                    continue;
                }
                EXPECT_EQ(status, cli::status::io_error) << w.name << " call " << n;
                // A message names the output the user gave, never the scratch file.
                EXPECT_EQ(err.str().find(".partial"), std::string::npos) << err.str();
                const std::string wrong = judge(w, fresh, false);
                if (!wrong.empty()) {
                    ++lost;
                    ADD_FAILURE() << w.name << ", call " << n << " failing with errno " << e << ": "
                                  << wrong;
                }
                ASSERT_LT(n, 5000) << w.name << " never finished";
            }
            EXPECT_GT(reached, 0) << w.name;
        }
    }
    std::printf("outputs fault sweep: %ld fault points tried, %ld lost\n", points, lost);
    EXPECT_EQ(lost, 0);
}

TEST_F(OutputProofs, PowerCutAtEveryChange) {
    long points = 0, losses = 0;
    for (const OutputWriter& w : output_writers()) {
        const std::string fresh = new_bytes(w);
        for (long n = 1;; ++n) {
            reset();
            PowerCutFileSystem power(*real_fs, {folder});
            power.cut_at(n);
            DarkAfterTheCut dark(power);
            bool cut = false;
            try {
                w.run(job_on(dark), path);
            } catch (const PowerCut&) {
                cut = true;
            }
            if (!cut) break;
            dark.dark = true;
            for (auto loss : PowerCutFileSystem::losses) {
                power.restore(loss);
                ++points;
                // A cut leaves the scratch file it was writing; only the output counts.
                const std::string wrong = judge(w, fresh, true);
                if (!wrong.empty()) {
                    ++losses;
                    ADD_FAILURE() << w.name << ", cut at change " << n << ", loss "
                                  << static_cast<int>(loss) << ": " << wrong;
                }
            }
            ASSERT_LT(n, 5000) << w.name << " never finished";
        }
    }
    std::printf("outputs power cut: %ld cut points, %ld losses\n", points, losses);
    EXPECT_EQ(losses, 0);
}

TEST_F(OutputProofs, KilledBeforeEveryCall) {
    long points = 0, losses = 0;
    for (const OutputWriter& w : output_writers()) {
        const std::string fresh = new_bytes(w);
        for (long n = 1;; ++n) {
            reset();
            const bool killed = killed_at_call(*real_fs, n, [&](data::FileSystem& killer) {
                std::ostringstream child_out, child_err;
                const cli::Context job{"collection", killer, child_out, child_err, &in};
                if (w.run(job, path) != 0) throw std::runtime_error(child_err.str());
            });
            if (!killed) break;
            ++points;
            const std::string wrong = judge(w, fresh, true);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << w.name << ", killed at call " << n << ": " << wrong;
            }
            ASSERT_LT(n, 5000) << w.name << " never finished";
        }
    }
    std::printf("outputs crash: %ld kill points, %ld losses\n", points, losses);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
