// Backup and restore under every failing call, a power cut at every change and SIGKILL
// before every call: a backup is whole under its name or not there, the collection it reads
// is untouched, and a restore leaves the whole collection or none that looks like one (no
// master file). The totals are printed beside those of the terminal functions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "backups/backup_reader.h"
#include "backups/gzip_inflate.h"
#include "cli/backup.h"
#include "cli/cli_fixture.h"
#include "faults/proof_collection.h"
#include "support/harness.h"
#include "support/large_collection.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// After the power goes nothing more reaches the disk, the clean-up of an error handler
// included.
class DeadAfterTheCut : public data::FaultyFileSystem {
  public:
    // The power layer sits underneath as the wrapped file system and is also kept by reference, so
    // it must outlive this object. The tests declare power before dead for that reason.
    DeadAfterTheCut(PowerCutFileSystem& power, long cut_at)
        : FaultyFileSystem(power), power_(power), cut_at_(cut_at) {}

  protected:
    // Uses the count kept by power_ instead of one of its own, so both layers agree on when the
    // power went. The tests give the same n to cut_at() and to cut_at_; once the count has reached
    // it, a further tick throws PowerCut again, also when the caller is already handling the first
    // one.
    void tick() override {
        if (power_.changes() >= cut_at_) throw PowerCut{};
    }

  private:
    PowerCutFileSystem& power_;
    long cut_at_;
};

class BackupProofs : public CliTest {
  public:
    void SetUp() override {
        write_master({description(2, "CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1), coin("1860", "", "20", 1, 3, 2)});
        write_coins("000010A1", {coin("1916", "", "60", 1, 10, 5)});
        fs::create_directories(dir / "A");
        // Filler bytes instead of encoded records; they give the collection a second folder, which
        // a backup has to carry too.
        write_bytes(dir / "A" / "COINMSTR.NDX", std::string(68, ' '));
        write_bytes(dir / "A" / "000050A1.NDX", std::string(40, '\7'));
        // Taken before the first backup runs, so a backup that altered the collection would show
        // up as a difference.
        collection = snapshot();
        archive = (root / "made.tar.gz").string();
        cli::BackupOptions b;
        b.output = archive;
        ASSERT_EQ(cli::run_backup(context(), b), 0) << err.str();
        // The power cut test changes the working directory of the whole process, and TearDown puts
        // it back for the next test.
        old_cwd = fs::current_path();
    }
    void TearDown() override { fs::current_path(old_cwd); }

    // What a backup at `path` may be after a failure: missing, or whole.
    std::string judge_backup(const fs::path& path) {
        if (snapshot() != collection) return "the collection changed";
        if (!fs::exists(path)) return "";
        try {
            if (backups::verify_backup(*real_fs, path.string()) != collection.size())
                return "a backup that lacks files";
        } catch (const backups::Error& e) {
            return "a backup under its name that does not check: " + e.message;
        }
        return "";
    }
    // What a restore into `target` may leave: no master file, or the whole collection.
    std::string judge_restore(const fs::path& target) {
        if (!fs::exists(target / "COINMSTR")) return "";
        if (snapshot(target) != collection) return "a master file beside an incomplete collection";
        return "";
    }
    void empty(const fs::path& folder) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    std::map<std::string, std::string> collection;
    std::string archive;
    fs::path old_cwd;
};

TEST_F(BackupProofs, FaultSweepLosesNothing) {
    long points = 0, lost = 0;
    auto note = [&](const std::string& what, long n, int e, const std::string& wrong) {
        if (wrong.empty()) return;
        ++lost;
        ADD_FAILURE() << what << ": call " << n << " failed with errno " << e << ": " << wrong;
    };
    for (int e : {ENOSPC, EIO, EACCES}) {
        // The loop has no fixed end. If a backup makes 40 calls, n from 1 to 40 each hit one of
        // them, and at 41 the fault does not fire; that clean run must then succeed and ends the
        // loop.
        for (long n = 1;; ++n) {  // backup
            const fs::path output = root / "out.tar.gz";
            fs::remove(output);
            cli::BackupOptions b;
            b.output = output.string();
            // With a dot, fs is the fixture's fault-injecting file system; with ::, it is
            // std::filesystem, because a name before :: is looked up among namespaces and types
            // only.
            fs.fail_call(n, e);
            fs.reset_count();
            const int status = cli::run_backup(context(), b);
            const bool fired = fs.fired();
            fs.disarm();
            if (!fired) {
                EXPECT_EQ(status, 0) << err.str();
                break;
            }
            ++points;
            std::string wrong = judge_backup(output);
            // Each check runs only while wrong is still empty, so the first thing found is the one
            // reported.
            if (wrong.empty() && status != 0 && fs::exists(output))
                wrong = "a failure left a backup";
            if (wrong.empty() && status == 0 && !fs::exists(output))
                wrong = "success and no backup";
            // The prefix also catches scratch names such as out.tar.gz.partial; made.tar.gz in the
            // same folder does not match it.
            for (const auto& f : fs::directory_iterator(root)) {
                if (wrong.empty() && status != 0 &&
                    f.path().filename().string().rfind("out.tar.gz", 0) == 0)
                    wrong = "left " + f.path().string();
            }
            note("backup", n, e, wrong);
        }
        for (bool exists : {false, true}) {  // restore into a new folder and an empty one
            for (long n = 1;; ++n) {
                const fs::path target = root / "target";
                fs::remove_all(target);
                if (exists) fs::create_directories(target);
                fs.fail_call(n, e);
                fs.reset_count();
                const int status = cli::run_restore(context(target), {archive});
                const bool fired = fs.fired();
                fs.disarm();
                if (!fired) {
                    EXPECT_EQ(status, 0) << err.str();
                    EXPECT_EQ(snapshot(target), collection);
                    break;
                }
                ++points;
                std::string wrong = judge_restore(target);
                // judge_restore accepts a target with no master file, which cannot be right after
                // status 0, so a success is compared in full.
                if (wrong.empty() && status == 0 && snapshot(target) != collection)
                    wrong = "success and not the collection";
                // A failed restore takes back what it made, and only that.
                if (wrong.empty() && status != 0 &&
                    (fs::exists(target) != exists || (exists && !fs::is_empty(target))))
                    wrong = "a failed restore left what it made";
                note(exists ? "restore into an empty folder" : "restore", n, e, wrong);
            }
        }
    }
    std::printf("fault sweep: %ld fault points tried, %ld lost data (backup and restore)\n", points,
                lost);
    // Guards against an empty proof: if no fault ever fired, the loops would end at once with lost
    // still 0.
    EXPECT_GT(points, 100);
    EXPECT_EQ(lost, 0);
}

// A collection of several gzip members: a write that fails, or a power cut, while the other
// members are still being compressed.
TEST_F(BackupProofs, ManyMembersUnderEveryFailureAndPowerCut) {
    fs::remove_all(dir);
    write_large_collection(dir, 3, 12000);
    collection = snapshot();
    long points = 0, lost = 0;
    const fs::path output = root / "many.tar.gz";
    for (long n = 1;; ++n) {
        fs::remove(output);
        cli::BackupOptions b;
        b.output = output.string();
        fs.fail_call(n, EIO);
        fs.reset_count();
        const int status = cli::run_backup(context(), b);
        const bool fired = fs.fired();
        fs.disarm();
        if (!fired) {
            ASSERT_EQ(status, 0) << err.str();
            const auto members = gzip_members_of(read_bytes(output));
            ASSERT_TRUE(members);
            EXPECT_GE(members->size(), 3u);
            break;
        }
        ++points;
        std::string wrong = judge_backup(output);
        if (wrong.empty() && (status == 0) != fs::exists(output))
            wrong = "status " + std::to_string(status) + " and the backup there or not";
        for (const auto& f : fs::directory_iterator(root)) {
            if (wrong.empty() && f.path().filename().string().rfind("many.tar.gz.", 0) == 0)
                wrong = "left " + f.path().string();
        }
        if (!wrong.empty()) {
            ++lost;
            ADD_FAILURE() << "call " << n << " failed: " << wrong;
        }
        ASSERT_LT(n, 2000);
    }
    fs::current_path(dir);
    for (long n = 1;; ++n) {
        fs::remove("many.tar.gz");
        PowerCutFileSystem power(*real_fs, {"", "A"});
        power.cut_at(n);
        DeadAfterTheCut dead(power, n);
        std::ostringstream o, e;
        cli::BackupOptions b;
        b.output = "many.tar.gz";
        try {
            cli::write_backup(cli::Context{"", dead, o, e, nullptr}, b, b.output, 0);
            break;
        } catch (const PowerCut&) {
        }
        for (auto loss : PowerCutFileSystem::losses) {
            power.restore(loss);
            ++points;
            fs::remove_all("many.tar.gz.partial");
            std::string wrong;
            if (fs::exists("many.tar.gz")) {
                try {
                    backups::verify_backup(*real_fs, "many.tar.gz");
                } catch (const backups::Error& ce) {
                    wrong = "a backup under its name that does not check: " + ce.message;
                }
            }
            if (!wrong.empty()) {
                ++lost;
                ADD_FAILURE() << "cut at change " << n << ", loss " << static_cast<int>(loss)
                              << ": " << wrong;
            }
        }
        ASSERT_LT(n, 2000);
    }
    std::printf("many members: %ld fault and cut points, %ld lost data (backup)\n", points, lost);
    EXPECT_GT(points, 20);
    EXPECT_EQ(lost, 0);
}

TEST_F(BackupProofs, PowerCutAtEveryChangeLosesNothing) {
    long points = 0, losses = 0;
    // Backup, in the collection folder, with its output beside the files.
    fs::current_path(dir);
    for (long n = 1;; ++n) {
        fs::remove("out.tar.gz");
        bool cut = false;
        PowerCutFileSystem power(*real_fs, {"", "A"});
        power.cut_at(n);
        DeadAfterTheCut dead(power, n);
        std::ostringstream o, e;
        cli::BackupOptions b;
        b.output = "out.tar.gz";
        try {
            cli::write_backup(cli::Context{"", dead, o, e, nullptr}, b, b.output, 0);
        } catch (const PowerCut&) {
            cut = true;
        }
        if (!cut) break;
        for (auto loss : PowerCutFileSystem::losses) {
            power.restore(loss);
            ++points;
            // The scratch file a cut leaves is no backup and is not judged.
            fs::remove_all("out.tar.gz.partial");
            std::map<std::string, std::string> now;
            for (const auto& [name, bytes] : snapshot())
                if (name.rfind("out.tar.gz", 0) != 0) now[name] = bytes;
            std::string wrong = now != collection ? "the collection changed" : "";
            if (wrong.empty() && fs::exists("out.tar.gz")) {
                try {
                    backups::verify_backup(*real_fs, "out.tar.gz");
                } catch (const backups::Error& ce) {
                    wrong = "a backup under its name that does not check: " + ce.message;
                }
            }
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << "backup, cut at change " << n << ", loss "
                              << static_cast<int>(loss) << ": " << wrong;
            }
        }
        ASSERT_LT(n, 2000);
    }
    // Restore, in the empty folder it fills.
    const fs::path target = root / "target";
    for (long n = 1;; ++n) {
        empty(target);
        fs::current_path(target);
        bool cut = false;
        PowerCutFileSystem power(*real_fs, {"", "A"});
        power.cut_at(n);
        DeadAfterTheCut dead(power, n);
        std::ostringstream o, e;
        try {
            cli::restore_backup(cli::Context{"", dead, o, e, nullptr}, archive);
        } catch (const PowerCut&) {
            cut = true;
        }
        if (!cut) break;
        for (auto loss : PowerCutFileSystem::losses) {
            power.restore(loss);
            ++points;
            const std::string wrong = judge_restore(target);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << "restore, cut at change " << n << ", loss "
                              << static_cast<int>(loss) << ": " << wrong;
            }
        }
        ASSERT_LT(n, 2000);
    }
    std::printf("power cut: %ld cut points, %ld losses (backup and restore)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

// Another backup to the same name, finished just before call `at` of this one.
class AnotherBackupBefore : public data::FaultyFileSystem {
  public:
    AnotherBackupBefore(data::FileSystem& inner, fs::path output, long at)
        : FaultyFileSystem(inner), output_(std::move(output)), at_(at) {}
    bool planted() const { return planted_; }

  protected:
    void tick() override {
        FaultyFileSystem::tick();
        if (++calls_ == at_ && !fs::exists(output_)) {
            std::ofstream(output_) << "the other backup";
            planted_ = true;
        }
    }

  private:
    fs::path output_;
    long at_, calls_ = 0;
    bool planted_ = false;
};

TEST_F(BackupProofs, AnotherBackupToTheSameNameIsNeverReplaced) {
    long points = 0, losses = 0;
    const fs::path output = root / "shared.tar.gz";
    for (long n = 1;; ++n) {
        fs::remove(output);
        AnotherBackupBefore other(*real_fs, output, n);
        std::ostringstream o, e;
        cli::BackupOptions b;
        b.output = output.string();
        const int status = cli::run_backup(cli::Context{dir.string(), other, o, e, nullptr}, b);
        if (!other.planted()) {
            EXPECT_EQ(status, 0) << e.str();
            break;
        }
        ++points;
        std::string wrong;
        if (read_bytes(output) != "the other backup") wrong = "the other backup was replaced";
        if (wrong.empty() && status != cli::status::cant_create)
            wrong = "status " + std::to_string(status) + ": " + e.str();
        for (const auto& f : fs::directory_iterator(root)) {
            if (wrong.empty() && f.path().filename().string().rfind("shared.tar.gz.", 0) == 0)
                wrong = "left " + f.path().string();
        }
        if (!wrong.empty()) {
            ++losses;
            ADD_FAILURE() << "the other backup made before call " << n << ": " << wrong;
        }
        ASSERT_LT(n, 2000);
    }
    std::printf("shared name: %ld points, %ld losses (backup)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

TEST_F(BackupProofs, KilledBeforeEveryCallLosesNothing) {
    long points = 0, losses = 0;
    const fs::path output = root / "out.tar.gz";
    const fs::path target = root / "target";
    for (bool restoring : {false, true}) {
        for (long n = 1;; ++n) {
            fs::remove(output);
            // A killed process runs no clean-up, so the scratch file of the previous round may
            // still be there.
            fs::remove(output.string() + ".partial");
            fs::remove_all(target);
            // The lambda runs in the child that gets killed, so its streams are lost with it; the
            // parent judges only what is on disk.
            const bool killed = killed_at_call(*real_fs, n, [&](data::FileSystem& killer) {
                std::ostringstream o, e;
                if (restoring) {
                    cli::restore_backup(cli::Context{target.string(), killer, o, e, nullptr},
                                        archive);
                } else {
                    cli::BackupOptions b;
                    cli::write_backup(cli::Context{dir.string(), killer, o, e, nullptr}, b,
                                      output.string(), 0);
                }
            });
            if (!killed) break;
            ++points;
            const std::string wrong = restoring ? judge_restore(target) : judge_backup(output);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << (restoring ? "restore" : "backup") << ", killed at call " << n
                              << ": " << wrong;
            }
            ASSERT_LT(n, 2000);
        }
    }
    std::printf("crash: %ld kill points, %ld losses (backup and restore)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
