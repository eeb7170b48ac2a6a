// The collection check: each fault planted in an otherwise clean collection is found, named
// by its file and record, and the clean collection gives nothing.
#include "data/collection_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "support/harness.h"
#include "support/read_only_folder.h"

namespace quarvel::testing {
namespace {

using data::FindingKind;

// Builds a small sound collection on disk, damages it in one way, and compares the findings of
// data::check_collection with the kind, file, description and record expected. The fixture writes
// the sound collection and runs the check; a table of lambdas does the damage. Planting must come
// first, since each lambda alters files already there. Descriptions and records count from 1 in
// the findings, and 0 means that the finding points at none. The later tests look at what the
// check says about a lost master file and show that it leaves the folder as it was.
class CollectionCheck : public SessionTest {
  public:
    // The planting lambdas of the table reach these.
    using SessionTest::dir;
    using SessionTest::write_bytes;
    using SessionTest::write_coins;
    using SessionTest::write_master;

  protected:
    // Two series and one archived file on drive A: clean.
    void plant_clean() {
        // The counts 3 and 2 must match the records written below, or the clean collection would
        // itself give count findings.
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1")});
        // These records sit at the edges of what is accepted: a grade with a leading zero, the top
        // grade 70, no grade at all, a year that starts with a space, and amounts of 0.
        write_coins("000001A1", {coin("1859", "", "04", 1, 2, 1), coin("1860", "", "70", 1, 2, 1),
                                 coin(" 1861", "", "", 0, 0, 0)});
        write_coins("000025A1", numbered_coins(2, 1932));
        std::filesystem::create_directory(dir / "A");
        // The archive's own list holds a single description, so findings about the archive carry
        // description 1.
        write_bytes("A/COINMSTR.NDX",
                    bytes_of(description(1, "DIME", "MERCURY", 10, "1916", "000010A1")));
        write_coins("A/000010A1.NDX", numbered_coins(1, 1916));
    }
    std::vector<data::Finding> check() {
        auto posix = data::make_posix_file_system();
        // Drive B is asked for although plant_clean makes no such folder, so an absent drive must
        // not count as a fault.
        return data::check_collection(*posix, "", {"A", "B"});
    }
    static std::string bytes_of(const data::FileDescription& d) {
        auto b = d.encode();
        return {b.begin(), b.end()};
    }
};

TEST_F(CollectionCheck, CleanCollectionHasNoFindings) {
    // The count stays at 2 while the file gets a third record. Being blank, that record must not
    // be reported as data past the count.
    plant_clean();
    // A record past the count that is blank is what dropping the last record leaves.
    write_coins("000025A1", {numbered_coins(2, 1932)[0], numbered_coins(2, 1932)[1],
                             coin(" ", "", "", 0, 0, 0)});
    EXPECT_TRUE(check().empty());
}

TEST_F(CollectionCheck, FindsEachPlantedFault) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // The lambdas are written inside a class derived from CollectionCheck but work through a
        // CollectionCheck reference. C++ refuses protected non-static members on that route, so
        // the ones they use have to be public. bytes_of is static and can stay protected.
        std::function<void(CollectionCheck&)> plant;
        FindingKind kind;
        std::string file;
        int description;
        int record;
    };
    // Rewrites the whole master file, keeping the first description sound and replacing the
    // second, which is why most cases expect description 2.
    auto master_with = [](CollectionCheck& t, const data::FileDescription& second) {
        t.write_master(
            {description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"), second});
    };
    const std::vector<Case> cases = {
        {"count above the file",
         [&](auto& t) {
             // The count says 5, but plant_clean left only 2 records in the file.
             master_with(t, description(5, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"));
         },
         FindingKind::count_past_file, "000025A1", 2, 0},
        {"negative count",
         [&](auto& t) {
             master_with(t, description(-5, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"));
         },
         FindingKind::negative_count, "000025A1", 2, 0},
        {"count past 1000",
         [&](auto& t) {
             // The file gets 1001 records too. With fewer, the count would also run past the end
             // of the file, and that second kind of finding would fail the case.
             t.write_coins("000025A1", numbered_coins(1001));
             master_with(t, description(1001, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"));
         },
         FindingKind::count_over_maximum, "000025A1", 2, 0},
        {"data past the count",
         [&](auto& t) { t.write_coins("000025A1", numbered_coins(4, 1932)); },
         FindingKind::data_past_count, "000025A1", 2, 3},
        {"missing file", [&](auto& t) { std::filesystem::remove(t.dir / "000025A1"); },
         FindingKind::missing_file, "000025A1", 2, 0},
        {"folder in place of a file",
         [&](auto& t) {
             std::filesystem::remove(t.dir / "000025A1");
             std::filesystem::create_directory(t.dir / "000025A1");
         },
         FindingKind::not_regular_file, "000025A1", 2, 0},
        {"symbolic link",
         [&](auto& t) {
             std::filesystem::rename(t.dir / "000025A1", t.dir / "elsewhere.dat");
             // A relative link target is resolved from the folder that holds the link, so this
             // reaches the renamed file. The link must be reported even though it leads to good
             // data.
             std::filesystem::create_symlink("elsewhere.dat", t.dir / "000025A1");
         },
         FindingKind::symlink, "000025A1", 2, 0},
        {"orphan coin file", [&](auto& t) { t.write_coins("000005A1", numbered_coins(2)); },
         FindingKind::orphan_file, "000005A1", 0, 0},
        {"name leaving the folder",
         [&](auto& t) {
             // The finding is expected under COINMSTR, where the bad name is written, and not
             // under the name itself.
             master_with(t, description(2, "QUARTER", "WASHINGTON", 25, "1932", "../x"));
             std::filesystem::remove(t.dir / "000025A1");
         },
         FindingKind::bad_file_name, "COINMSTR", 2, 0},
        {"the master file's own name",
         [&](auto& t) {
             // This name has no path in it and the file exists, yet a description may not claim
             // the master file as its coin file.
             master_with(t, description(2, "QUARTER", "WASHINGTON", 25, "1932", "COINMSTR"));
             std::filesystem::remove(t.dir / "000025A1");
         },
         FindingKind::bad_file_name, "COINMSTR", 2, 0},
        {"one file named twice",
         [&](auto& t) {
             // The first use of the name is accepted and the repeat is reported, hence description
             // 3.
             t.write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                             description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                             description(2, "QUARTER", "STANDING", 25, "1916", "000025A1")});
         },
         FindingKind::named_twice, "000025A1", 3, 0},
        {"grade 71",
         [&](auto& t) {
             // Two coins are written to keep the count of 2 true, so the grade is the only fault.
             // 71 is one above the 70 that the clean collection holds.
             t.write_coins("000025A1",
                           {coin("1932", "", "71", 1, 1, 1), coin("1933", "", "", 1, 1, 1)});
         },
         FindingKind::unusual_grade, "000025A1", 2, 1},
        {"control bytes in a grade",
         [&](auto& t) {
             // An unprintable byte makes the grade bad_grade, a different kind from the readable
             // but odd 71, 00 and MS, which are unusual_grade.
             t.write_coins("000025A1",
                           {coin("1932", "", "1\x1B", 1, 1, 1), coin("1933", "", "", 1, 1, 1)});
         },
         FindingKind::bad_grade, "000025A1", 2, 1},
        {"a coin file past 4 GiB",
         [&](auto& t) {
             // The shift is done in uintmax_t because 5 times 2 to the 30th is 5,368,709,120, too
             // much for a 32-bit int. The growth also puts bytes past the count, but too_long has
             // to be the finding, not data_past_count.
             std::filesystem::resize_file(t.dir / "000025A1", (std::uintmax_t{5} << 30) + 40);
         },
         FindingKind::too_long, "000025A1", 2, 0},
        {"a coin file under a second name",
         [&](auto& t) {
             t.write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                             description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                             description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A2")});
             // Both names now lead to one file on disk. The names differ, so named_twice does not
             // apply, and the finding carries description 0.
             std::filesystem::create_hard_link(t.dir / "000025A1", t.dir / "000025A2");
         },
         FindingKind::same_file, "000025A2", 0, 0},
        {"names that differ only by case",
         [&](auto& t) { t.write_coins("000025a1", numbered_coins(1, 1950)); },
         FindingKind::case_twin, "000025a1", 0, 0},
        {"grade 00",
         [&](auto& t) {
             // The fault sits in the second coin, so the record expected is 2; this shows that the
             // number follows the position in the file.
             t.write_coins("000025A1",
                           {coin("1932", "", "10", 1, 1, 1), coin("1933", "", "00", 1, 1, 1)});
         },
         FindingKind::unusual_grade, "000025A1", 2, 2},
        {"letters for a grade",
         [&](auto& t) {
             t.write_coins("000025A1",
                           {coin("1932", "", "MS", 1, 1, 1), coin("1933", "", "", 1, 1, 1)});
         },
         FindingKind::unusual_grade, "000025A1", 2, 1},
        {"infinite value",
         [&](auto& t) {
             t.write_coins("000025A1",
                           {coin("1932", "", "10", 1, inf, 1), coin("1933", "", "", 1, 1, 1)});
         },
         FindingKind::not_finite, "000025A1", 2, 1},
        {"NaN cost in a blank record",
         [&](auto& t) {
             // The record is blank but lies within the count of 2, so its amounts are still
             // checked.
             t.write_coins("000025A1",
                           {coin("1932", "", "10", 1, 1, 1), coin(" ", "", "", 1, 1, nan)});
         },
         FindingKind::not_finite, "000025A1", 2, 2},
        {"NaN face value",
         [&](auto& t) {
             // NaN must give not_finite alone. A test written as "not greater than 0" would be
             // true for NaN as well and add face_value_not_above_0, which the loop below rejects.
             master_with(t, description(2, "QUARTER", "WASHINGTON", nan, "1932", "000025A1"));
         },
         FindingKind::not_finite, "COINMSTR", 2, 0},
        {"face value 0",
         [&](auto& t) {
             // Unlike the NaN case, this finding is expected under the coin file's name and not
             // under COINMSTR.
             master_with(t, description(2, "QUARTER", "WASHINGTON", 0, "1932", "000025A1"));
         },
         FindingKind::face_value_not_above_0, "000025A1", 2, 0},
        {"archive entry without its copy",
         [&](auto& t) { std::filesystem::remove(t.dir / "A/000010A1.NDX"); },
         FindingKind::missing_archive_copy, "A/000010A1.NDX", 1, 0},
        {"archive copy shorter than its count",
         [&](auto& t) { t.write_coins("A/000010A1.NDX", {}); }, FindingKind::count_past_file,
         "A/000010A1.NDX", 1, 0},
        {"archive entry with a bad name",
         [&](auto& t) {
             // The copy A/000010A1.NDX stays behind with no entry naming it; an orphan finding for
             // it would be accepted below.
             t.write_bytes("A/COINMSTR.NDX",
                           bytes_of(description(1, "DIME", "MERCURY", 10, "1916", "..")));
         },
         FindingKind::bad_file_name, "A/COINMSTR.NDX", 1, 0},
        {"no master file", [&](auto& t) { std::filesystem::remove(t.dir / "COINMSTR"); },
         FindingKind::master_missing, "COINMSTR", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "A");
        // Emptying the folder keeps one case's damage out of the next. remove_all is needed
        // because a case may leave a folder where a file was.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(e.path());
        plant_clean();
        c.plant(*this);
        const auto found = check();
        bool seen = false;
        for (const auto& f : found) {
            // Kind and file pick the finding, then its numbers are checked. A second finding of
            // the same kind and file but at another record would fail here.
            if (f.kind == c.kind && f.file == c.file) {
                seen = true;
                EXPECT_EQ(f.description, c.description);
                EXPECT_EQ(f.record, c.record);
                EXPECT_FALSE(f.detail.empty());
            }
        }
        EXPECT_TRUE(seen) << "expected " << data::kind_name(c.kind) << " for " << c.file;
        // Planted faults that also leave an orphan (the removed name of a bad-name case) or a
        // missing master are the only companions allowed.
        for (const auto& f : found) {
            if (f.kind == c.kind) continue;
            EXPECT_EQ(f.kind, FindingKind::orphan_file)
                << data::kind_name(f.kind) << " " << f.file << ": " << f.detail;
        }
    }
}

TEST_F(CollectionCheck, AMissingMasterFileNamesTheBackupBesideIt) {
    plant_clean();
    // The coin files stay in place without a master file to name them, so other findings may
    // follow. The test therefore asks only that the missing master comes first.
    std::filesystem::rename(dir / "COINMSTR", dir / "COINMSTR.BAK");
    const auto found = check();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].kind, FindingKind::master_missing);
    EXPECT_NE(
        found[0].detail.find("COINMSTR.BAK HOLDS THE LAST MASTER FILE: RENAME IT TO COINMSTR"),
        std::string::npos)
        << found[0].detail;
}

TEST_F(CollectionCheck, ChangesNothingAndCreatesNothing) {
    plant_clean();
    // A missing coin file is the telling case, because FileSystem::open creates a file that is not
    // there. A check that used it would leave an empty 000025A1 behind.
    std::filesystem::remove(dir / "000025A1");
    const auto before = read_bytes("COINMSTR");
    const auto found = check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, FindingKind::missing_file);
    EXPECT_FALSE(exists("000025A1"));
    EXPECT_FALSE(exists("B"));
    EXPECT_EQ(read_bytes("COINMSTR"), before);
}

TEST_F(CollectionCheck, ReadsAFolderThatCannotBeWritten) {
    plant_clean();
    // Three records against a count of 2 give the check something to report, so the test cannot
    // pass by reading nothing.
    write_coins("000025A1", numbered_coins(3, 1932));
    // The folder is closed only after the planting, which needs to write to it.
    ReadOnlyFolder read_only(dir);
    if (!read_only.made) GTEST_SKIP() << "this run can make no folder read-only";
    const auto before = folder_contents(dir);
    const auto found = check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, FindingKind::data_past_count);
    EXPECT_EQ(folder_contents(dir), before);
}

}  // namespace
}  // namespace quarvel::testing
