// The durability proofs for the command line's writers, import, init and revalue: every call
// failed in turn, a power cut at every change with every way of losing what was not flushed,
// and a SIGKILL before every call. Afterwards the collection holds what it held before, or
// that and every imported record, never a part; init leaves no master file or its whole one;
// revalue, once the next writer has finished or taken back its journal, every value as it was
// or every value changed. Import's backups before and after its change are part of it: every
// backup left under a backup's name reads back whole, and a changed collection always has a
// backup of the state before.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "backups/automatic_backup.h"
#include "backups/backup_facts.h"
#include "backups/backup_reader.h"
#include "backups/backups_folder.h"
#include "backups/sha256.h"
#include "cli/import.h"
#include "cli/revalue.h"
#include "data/collection_change.h"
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

// Three coin files change: by file, by description with a grade range, by file and variety.
const std::string prices =
    "file,denomination,series,date,variety,grade,value\n"
    "000025A1,,,1933,,,9.5\n"
    ",QUARTER,STANDING LIBERTY,1917,,10-15,7\n"
    "000001A1,,,1859,VARIETY 1,,2.5\n";

class CliProofsBase : public ProofCollectionTest {
  public:
    using SessionTest::dir;
};

struct Writer {
    const char* name;
    std::function<void(CliProofsBase&)> prepare;
    std::function<void(data::FileSystem&)> run;
    bool changes_values = false;  // revalue: the same records, three files' values changed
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

    // The records of each coin file, by file name.
    std::map<std::string, std::multiset<std::string>> holdings_by_file() const {
        std::map<std::string, std::multiset<std::string>> by_file;
        for (const std::string& r : holdings()) by_file[r.substr(0, r.find(':'))].insert(r);
        return by_file;
    }

    static int revalue(data::FileSystem& on, cli::RevalueOptions o) {
        std::ostringstream out, err;
        std::istringstream in;
        return cli::run_revalue(cli::Context{"", on, out, err, &in}, o);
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
            {"revalue",
             [this](CliProofsBase&) {
                 write_proof_collection();
                 write_bytes("PRICES.CSV", prices);
                 std::filesystem::remove_all(backups_folder());
             },
             [](data::FileSystem& on) {
                 cli::RevalueOptions o;
                 o.input = "PRICES.CSV";  // read through the file system too
                 revalue(on, o);
             },
             true},
            {"revalue --percent",
             [this](CliProofsBase&) {
                 write_proof_collection();
                 std::filesystem::remove_all(backups_folder());
             },
             [](data::FileSystem& on) {
                 cli::RevalueOptions o;
                 o.percent = "12.5";
                 revalue(on, o);
             },
             true},
        };
    }

    // The states a writer may leave: as before, or as after a clean run.
    struct Ends {
        std::multiset<std::string> before, after;
        std::map<std::string, std::multiset<std::string>> before_by_file, after_by_file;
        std::string master_after;
        std::map<std::string, std::string> sums_before;  // the collection's files
    };
    Ends ends(const Writer& w) {
        Ends e;
        w.prepare(*this);
        e.before = holdings();
        e.before_by_file = holdings_by_file();
        e.sums_before = collection_sums();
        w.run(*real_fs);
        e.after = holdings();
        e.after_by_file = holdings_by_file();
        e.master_after = read_bytes("COINMSTR");
        // A clean run must have done its work, or every judgement below would be empty.
        if (std::string(w.name) == "init") {
            EXPECT_EQ(e.master_after.size(), data::description_size);
        } else if (w.changes_values) {
            EXPECT_EQ(e.after.size(), e.before.size()) << w.name;
            std::size_t changed = 0;
            for (const auto& [file, records] : e.after_by_file)
                changed += records != e.before_by_file[file] ? 1 : 0;
            EXPECT_EQ(changed, 3u) << w.name;
        } else {
            EXPECT_EQ(e.after.size(), e.before.size() + 4) << w.name;
        }
        return e;
    }

    // What is wrong with what is left; empty when nothing.
    // What is wrong once the next writer has finished or taken back what was cut short.
    std::string judge(const Writer& w, const Ends& e) {
        try {
            data::recover_change(*real_fs, "");
        } catch (const data::Error& f) {
            return "the next writer cannot recover: " + data::describe(f) + "; ";
        }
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

    // The SHA-256 of the master file and of each coin file it names ("" for one missing).
    std::map<std::string, std::string> collection_sums() const {
        std::map<std::string, std::string> sums;
        if (!exists("COINMSTR")) return sums;
        sums["COINMSTR"] = backups::sha256_hex(read_bytes("COINMSTR"));
        for (const auto& d : read_master()) {
            const std::string name = d.file_name.trimmed();
            if (d.names_no_file()) continue;
            sums[name] = exists(name) ? backups::sha256_hex(read_bytes(name)) : "";
        }
        return sums;
    }

    // Every backup under a backup's name reads back whole; a collection whose files changed
    // has a backup holding each of them as it was.
    std::string judge_backups(const Ends& e) {
        std::string wrong;
        const std::string folder = backups_folder();
        bool before_kept = false;
        for (const std::string& name : backups::names_in(*real_fs, folder)) {
            if (!backups::parse_backup_name(name)) continue;
            const std::string path = data::path_in(folder, name);
            try {
                backups::verify_backup(*real_fs, path);
                std::map<std::string, std::string> held;
                for (const backups::Listed& f :
                     backups::read_manifest_summary(*real_fs, path).files)
                    held[f.name] = f.sum;
                bool all = true;
                for (const auto& [file, sum] : e.sums_before)
                    all = all && (sum.empty() ? !held.count(file) : held[file] == sum);
                before_kept = before_kept || all;
            } catch (const data::Error& err) {
                wrong += name + " does not read back: " + data::describe(err) + "; ";
            }
        }
        if (collection_sums() != e.sums_before && !before_kept)
            wrong += "changed with no backup of the collection before; ";
        return wrong;
    }
};

TEST_F(CliProofs, FaultSweepOfImportInitAndRevalue) {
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
                } catch (const data::Error&) {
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
    std::printf("fault sweep: %ld fault points tried, %ld lost data (import, init and revalue)\n",
                points, lost);
    EXPECT_GT(points, 20);
    EXPECT_EQ(lost, 0);
}

TEST_F(CliProofs, PowerCutAtEveryChangeOfImportInitAndRevalue) {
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
            } catch (const data::Error&) {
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
    std::printf("power cut: %ld cut points, %ld losses (import, init and revalue)\n", points,
                losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

TEST_F(CliProofs, KilledBeforeEveryCallOfImportInitAndRevalue) {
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
    std::printf("crash: %ld kill points, %ld losses (import, init and revalue)\n", points, losses);
    EXPECT_GT(points, 20);
    EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace quarvel::testing
