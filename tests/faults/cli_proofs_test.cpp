// The durability proofs for the command line's writers, import and init: every call failed
// in turn, a power cut at every change with every way of losing what was not flushed, and a
// SIGKILL before every call. Afterwards the collection holds what it held before, or that
// and every imported record, never a part; init leaves no master file or its whole one.
// Import's backups before and after its change are part of it: every backup left under a
// backup's name reads back whole, and a changed collection always has a backup of the state
// before.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "backups/automatic_backup.h"
#include "backups/backup_facts.h"
#include "backups/backup_reader.h"
#include "backups/backups_folder.h"
#include "backups/sha256.h"
#include "cli/import.h"
#include "data/collection_check.h"
#include "data/collection_folder.h"
#include "data/failure.h"
#include "data/places.h"
#include "data/private_folder.h"
#include "faults/proof_collection.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

const std::string csv =
    "file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,"
    "quantity,value,cost\n"
    "000025A1,QUARTER,WASHINGTON,25,1932,,1950,ADDED,20,,1,3,2\n"
    "000025A1,QUARTER,WASHINGTON,25,1932,,1951,ADDED,20,,1,3,2\n"
    ",QUARTER,WASHINGTON,25,1932,,1952,BY DESCRIPTION,AU 50,,1,3,2\n"
    ",HALF CENT,DRAPED,.5,1800,,1800,NEW FILE,,,1,20,10\n";

class CliProofsBase : public ProofCollectionTest {
  public:
    using SessionTest::dir;
};

struct Writer {
    const char* name;
    std::function<void(CliProofsBase&)> prepare;
    std::function<void(data::FileSystem&)> run;
};

class CliProofs : public CliProofsBase {
  protected:
    // The counted records of every description, by file name.
    std::multiset<std::string> holdings() const {
        std::multiset<std::string> h;
        if (!exists("COINMSTR")) return h;
        for (const auto& d : read_master()) {
            const std::string name = d.file_name.trimmed();
            if (d.names_no_file() || !exists(name)) continue;
            const auto recs = read_coins(name);
            for (int k = 0; k < d.record_count && k < static_cast<int>(recs.size()); ++k)
                h.insert(name + ":" + bytes_of(recs[static_cast<std::size_t>(k)]));
        }
        return h;
    }

    static int import(data::FileSystem& on) {
        std::ostringstream out, err;
        std::istringstream in;
        cli::ImportOptions o;
        // Read through the file system too: a failed read must leave everything as it was.
        o.input = "IMPORT.CSV";
        return cli::run_import(cli::Context{"", on, out, err, &in}, o);
    }

    // Where import puts the collection's backups.
    static std::string backups_folder() {
        return backups::backups_folder(data::process_environment(), data::real_path("."));
    }

    void prepare_import(bool backed_up) {
        write_proof_collection();
        write_bytes("IMPORT.CSV", csv);
        std::filesystem::remove_all(backups_folder());
        if (!backed_up) return;
        const backups::Automatic a{
            data::real_path("."), {}, data::process_environment(), backups::system_now};
        ASSERT_EQ(backups::back_up_after_change({"", *real_fs}, a, backups::MadeBy::quit).result,
                  backups::AutomaticBackup::Result::made);
    }

    std::vector<Writer> writers() {
        return {
            // No backup holds the collection yet: one is made before the change, and one
            // after it.
            {"import", [this](CliProofsBase&) { prepare_import(false); },
             [](data::FileSystem& on) { import(on); }},
            // The newest backup holds it: only the one after.
            {"import, backed up", [this](CliProofsBase&) { prepare_import(true); },
             [](data::FileSystem& on) { import(on); }},
            {"init",
             [](CliProofsBase& t) {
                 for (const auto& e : std::filesystem::directory_iterator(t.dir))
                     std::filesystem::remove_all(e.path());
             },
             [](data::FileSystem& on) { data::create_collection(on, ""); }},
        };
    }

    // The states a writer may leave: as before, or as after a clean run.
    struct Ends {
        std::multiset<std::string> before, after;
        std::string master_before, master_after;
    };
    Ends ends(const Writer& w) {
        Ends e;
        w.prepare(*this);
        e.before = holdings();
        if (exists("COINMSTR")) e.master_before = read_bytes("COINMSTR");
        w.run(*real_fs);
        e.after = holdings();
        e.master_after = read_bytes("COINMSTR");
        // A clean run must have done its work, or every judgement below would be empty.
        if (std::string(w.name) == "init") {
            EXPECT_EQ(e.master_after.size(), data::description_size);
        } else {
            EXPECT_EQ(e.after.size(), e.before.size() + 4) << w.name;
        }
        return e;
    }

    // What is wrong with what is left; empty when nothing.
    std::string judge(const Writer& w, const Ends& e) {
        std::string wrong;
        if (std::string(w.name) == "init") {
            if (exists("COINMSTR") && read_bytes("COINMSTR") != e.master_after)
                wrong += "a master file that is not init's whole one; ";
            return wrong;
        }
        for (const auto& f : data::check_collection(*real_fs, "", {"A"})) {
            // Coin files are replaced before the master file that counts their new records:
            // a new file or new records past the count, not yet counted, is what a cut leaves.
            if (f.kind == data::FindingKind::orphan_file ||
                f.kind == data::FindingKind::data_past_count)
                continue;
            wrong += std::string(data::kind_name(f.kind)) + " " + f.file + ": " + f.detail + "; ";
        }
        const auto now = holdings();
        if (now != e.before && now != e.after) wrong += "neither the old records nor all new; ";
        return wrong + judge_backups(e);
    }

    // Every backup under a backup's name reads back whole; a changed master file has a backup
    // of the one before.
    std::string judge_backups(const Ends& e) {
        std::string wrong;
        const std::string folder = backups_folder();
        const std::string sum_before = backups::sha256_hex(e.master_before);
        bool before_kept = false;
        for (const std::string& name : backups::names_in(*real_fs, folder)) {
            if (!backups::parse_backup_name(name)) continue;
            const std::string path = data::path_in(folder, name);
            try {
                backups::verify_backup(*real_fs, path);
                for (const backups::Listed& f :
                     backups::read_manifest_summary(*real_fs, path).files)
                    before_kept = before_kept || (f.name == "COINMSTR" && f.sum == sum_before);
            } catch (const data::Error& err) {
                wrong += name + " does not read back: " + data::describe(err) + "; ";
            }
        }
        if (read_bytes("COINMSTR") != e.master_before && !before_kept)
            wrong += "changed with no backup of the collection before; ";
        return wrong;
    }
};

TEST_F(CliProofs, FaultSweepOfImportAndInit) {
    long points = 0, lost = 0;
    for (const Writer& w : writers()) {
        const Ends e = ends(w);
        for (int errno_value : {ENOSPC, EIO, EACCES}) {
            for (long n = 1;; ++n) {
                w.prepare(*this);
                data::FaultyFileSystem faulty(*real_fs);
                faulty.fail_call(n, errno_value);
                try {
                    w.run(faulty);
                } catch (const data::Failure&) {
                }
                if (!faulty.fired()) break;
                ++points;
                const std::string wrong = judge(w, e);
                if (!wrong.empty()) {
                    ++lost;
                    ADD_FAILURE() << w.name << ", call " << n << " failed: " << wrong;
                }
                ASSERT_LT(n, 2000) << w.name << " never finished";
            }
        }
    }
    std::printf("fault sweep: %ld fault points tried, %ld lost data (import and init)\n", points,
                lost);
    EXPECT_GT(points, 20);
    EXPECT_EQ(lost, 0);
}

TEST_F(CliProofs, PowerCutAtEveryChangeOfImportAndInit) {
    long points = 0, losses = 0;
    for (const Writer& w : writers()) {
        const Ends e = ends(w);
        for (long n = 1;; ++n) {
            w.prepare(*this);
            bool cut = false;
            PowerCutFileSystem power(*real_fs, {"", "A", backups_folder()});
            power.cut_at(n);
            try {
                w.run(power);
            } catch (const PowerCut&) {
                cut = true;
            } catch (const data::Failure&) {
            }
            if (!cut) break;
            for (auto loss : PowerCutFileSystem::losses) {
                power.restore(loss);
                ++points;
                const std::string wrong = judge(w, e);
                if (!wrong.empty()) {
                    ++losses;
                    ADD_FAILURE() << w.name << ", cut at change " << n << ", loss "
                                  << static_cast<int>(loss) << ": " << wrong;
                }
            }
            ASSERT_LT(n, 2000) << w.name << " never finished";
        }
    }
    std::printf("power cut: %ld cut points, %ld losses (import and init)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

TEST_F(CliProofs, KilledBeforeEveryCallOfImportAndInit) {
    long points = 0, losses = 0;
    for (const Writer& w : writers()) {
        const Ends e = ends(w);
        for (long n = 1;; ++n) {
            w.prepare(*this);
            if (!killed_at_call(*real_fs, n, w.run)) break;
            ++points;
            const std::string wrong = judge(w, e);
            if (!wrong.empty()) {
                ++losses;
                ADD_FAILURE() << w.name << ", killed at call " << n << ": " << wrong;
            }
            ASSERT_LT(n, 2000) << w.name << " never finished";
        }
    }
    std::printf("crash: %ld kill points, %ld losses (import and init)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
