// Restore of one file and undo under every failing call, a power cut at every change with
// every way of losing what was not flushed, and SIGKILL before every call: in between, no
// count of the master file is past its coin file; once the next writer has finished or taken
// back what was begun, the collection is as before or as after, byte for byte, and a command
// that reported success left it as after. The totals are printed beside the others.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "backups/restore_file.h"
#include "backups/undo.h"
#include "cli/backup.h"
#include "cli/cli_fixture.h"
#include "data/collection_change.h"
#include "faults/proof_collection.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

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

// The flushes are the simulation's to judge; the thousands of runs need not wait for them.
class WithoutFlushes : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void flush(int) override {}
    void flush_folder(const std::string&) override {}
};

struct Operation {
    const char* name;
    std::function<void()> write_before;  // the collection the command finds
    std::function<void(data::FileSystem&)> run;
};

class UndoProofs : public CliTest {
  public:
    void SetUp() override {
        old_cwd = fs::current_path();
        write_master({description(2, "CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
                      description(3, "QUARTER", "WASHINGTON", 25, "1932", "000025A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 1, 3, 2)});
        write_coins("000010A1", {coin("1916", "", "60", 1, 10, 5)});
        write_coins("000025A1", {coin("1932", "", "40", 1, 1, 1), coin("1933", "", "40", 1, 1, 1),
                                 coin("1934", "D", "40", 2, 1, 1)});
        fs::create_directories(dir / "A");
        write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, ' '));
        held = snapshot();
        archive = (root / "held.tar.gz").string();
        cli::BackupOptions b;
        b.output = archive;
        ASSERT_EQ(cli::run_backup(context(), b), 0) << err.str();
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(old_cwd); }

    void write_files(const Files& files) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        for (const auto& [name, bytes] : files) {
            if (bytes == "folder") {
                fs::create_directories(dir / name);
            } else {
                fs::create_directories((dir / name).parent_path());
                write_bytes(dir / name, bytes);
            }
        }
    }
    // The file deleted by mistake: its description taken out, a blank one at the end.
    void write_deleted() {
        write_files(held);
        std::string master = read_bytes(dir / "COINMSTR");
        master.erase(68, 68);
        master += std::string(2, '\0') + std::string(50, ' ') + std::string(4, '\0') +
                  std::string(12, ' ');
        write_bytes(dir / "COINMSTR", master);
        fs::remove(dir / "000010A1");
    }
    // An import run twice and an archive made since: every kind of file differs.
    void write_changed() {
        write_files(held);
        write_master({description(4, "CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
                      description(1, "HALF", "WALKING", 50, "1916", "000050A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 1, 3, 2),
                                 coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 1, 3, 2)});
        write_coins("000050A1", {coin("1916", "", "50", 1, 8, 4)});
        write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, 'x'));
        write_bytes(dir / "A" / "000025A1.NDX", std::string(120, 'y'));
    }

    // No count of the master file past the records its file holds.
    static std::string between_problem(const Files& files) {
        const auto master = files.find("COINMSTR");
        if (master == files.end()) return "no master file";
        for (std::size_t at = 0; at + 68 <= master->second.size(); at += 68) {
            const std::string d = master->second.substr(at, 68);
            const int count = static_cast<unsigned char>(d[0]) | static_cast<unsigned char>(d[1])
                                                                     << 8;
            const std::string name = d.substr(60, 8);
            if (name[0] == ' ' || count == 0) continue;
            const auto file = files.find(name);
            const std::size_t length = file == files.end() ? 0 : file->second.size();
            if (length < static_cast<std::size_t>(count) * 40)
                return name + " counted " + std::to_string(count) + " and holds less";
        }
        return "";
    }

    // Judged once the next writer has run recover_change: "" when right.
    std::string judge(const Files& before, bool succeeded) {
        std::string wrong = between_problem(snapshot());
        if (!wrong.empty()) return "in between: " + wrong;
        try {
            data::recover_change(quick, "");
        } catch (const data::Error& f) {
            return "recover failed: " + data::describe(f);
        }
        const Files now = snapshot();
        if (now == after) return "";
        if (succeeded) return "success and not the collection after";
        return now == before ? "" : "neither before nor after";
    }

    std::vector<Operation> operations() {
        const backups::AroundChange around{dir.string(), {}, env_without_backups()};
        return {
            {"restore --file", [this] { write_deleted(); },
             [this, around](data::FileSystem& through) {
                 backups::RestoreFileRequest r;
                 r.name = "000010A1";
                 r.backup = archive;
                 backups::restore_file({"", through}, around, r);
             }},
            {"undo", [this] { write_changed(); },
             [this, around](data::FileSystem& through) {
                 backups::UndoRequest r;
                 r.backup = archive;
                 backups::undo({"", through}, around, r, [](const backups::UndoResult&) {});
             }},
        };
    }
    // The proofs are of the change; the backups around it have their own.
    static data::Environment env_without_backups() {
        return [](std::string_view name) -> std::optional<std::string> {
            if (name == "QUARVEL_BACKUPS") return "0";
            return std::nullopt;
        };
    }
    // The collection as the operation leaves it when nothing fails.
    void learn_after(const Operation& op) {
        op.write_before();
        op.run(quick);
        after = snapshot();
        op.write_before();
        ASSERT_NE(snapshot(), after);
    }

    WithoutFlushes quick{*real_fs};
    data::FaultyFileSystem faulty{quick};
    Files held, after;
    std::string archive;
    fs::path old_cwd;
};

TEST_F(UndoProofs, FaultSweepLeavesBeforeOrAfter) {
    long points = 0, lost = 0;
    for (const Operation& op : operations()) {
        learn_after(op);
        for (int e : {ENOSPC, EIO, EACCES}) {
            for (long n = 1;; ++n) {
                op.write_before();
                const Files before = snapshot();
                faulty.fail_call(n, e);
                faulty.reset_count();
                bool succeeded = true;
                try {
                    op.run(faulty);
                } catch (const data::Error&) {
                    succeeded = false;
                }
                const bool fired = faulty.fired();
                faulty.disarm();
                if (!fired) {
                    EXPECT_TRUE(succeeded) << op.name;
                    EXPECT_EQ(snapshot(), after) << op.name;
                    break;
                }
                ++points;
                const std::string wrong = judge(before, succeeded);
                if (!wrong.empty()) {
                    ++lost;
                    ADD_FAILURE() << op.name << ": call " << n << " failed with errno " << e << ": "
                                  << wrong;
                }
                ASSERT_LT(n, 2000);
            }
        }
    }
    std::printf("fault sweep: %ld fault points tried, %ld lost data (restore --file and undo)\n",
                points, lost);
    EXPECT_GT(points, 50);
    EXPECT_EQ(lost, 0);
}

TEST_F(UndoProofs, PowerCutAtEveryChangeLeavesBeforeOrAfter) {
    long points = 0, losses = 0;
    for (const Operation& op : operations()) {
        learn_after(op);
        for (long n = 1;; ++n) {
            op.write_before();
            const Files before = snapshot();
            PowerCutFileSystem power(quick, {"", "A"});
            power.cut_at(n);
            DeadAfterTheCut dead(power, n);
            bool cut = false;
            try {
                op.run(dead);
            } catch (const PowerCut&) {
                cut = true;
            }
            if (!cut) {
                EXPECT_EQ(snapshot(), after) << op.name;
                break;
            }
            for (auto loss : PowerCutFileSystem::losses) {
                power.restore(loss);
                ++points;
                const std::string wrong = judge(before, false);
                if (!wrong.empty()) {
                    ++losses;
                    ADD_FAILURE() << op.name << ", cut at change " << n << ", loss "
                                  << static_cast<int>(loss) << ": " << wrong;
                }
            }
            ASSERT_LT(n, 2000);
        }
    }
    std::printf("power cut: %ld cut points, %ld losses (restore --file and undo)\n", points,
                losses);
    EXPECT_GT(points, 10);
    EXPECT_EQ(losses, 0);
}

TEST_F(UndoProofs, KilledBeforeEveryCallLeavesBeforeOrAfter) {
    long points = 0, losses = 0;
    for (const Operation& op : operations()) {
        learn_after(op);
        for (long n = 1;; ++n) {
            op.write_before();
            const Files before = snapshot();
            const bool killed = killed_at_call(quick, n, op.run);
            if (!killed) {
                EXPECT_EQ(snapshot(), after) << op.name;
                break;
            }
            ++points;
            const std::string wrong = judge(before, false);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << op.name << ", killed at call " << n << ": " << wrong;
            }
            ASSERT_LT(n, 2000);
        }
    }
    std::printf("crash: %ld kill points, %ld losses (restore --file and undo)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
