// Delete one file: the screen with the total value and the warning, the answers, the
// removal from the master file and the disk, and the order of the two under failure.
#include "maintenance/delete_one_file.h"

#include <gtest/gtest.h>

#include "data/failure.h"
#include "maintenance/fault_sweep.h"

namespace quarvel::testing {
namespace {

using maintenance::delete_one_file;

// Item n on the screen is four[n - 1]. The counts and varieties all differ, so a description moved
// to the wrong place shows in a comparison.
const std::vector<data::FileDescription> four = {
    description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
    description(2, "SMALL CENT", "LINCOLN WHEAT", 1, "1909", "000001A2"),
    description(1, "SMALL CENT", "LINCOLN MEMORIAL", 1, "1959", "000001A3"),
    description(4, "SMALL CENT", "FLYING EAGLE", 1, "1856", "000001A4"),
};

// setup() is apart from the constructor so that the fault sweep can rebuild the four files before
// each attempt.
class DeleteOneFileTest : public FaultSweepTest {
  protected:
    DeleteOneFileTest() {
        setup();
        open_master();
    }
    void setup() {
        write_master(four);
        for (const auto& d : four)
            write_coins(d.file_name.trimmed(), numbered_coins(d.record_count));
    }
    // Face value 1, then the item, then the answer.
    void choose(int item, std::string_view answer) {
        keys.line("1");
        keys.line(std::to_string(item));
        keys.line(answer);
    }
};

TEST_F(DeleteOneFileTest, ShowsTheFileItsTotalValueAndTheWarning) {
    // Quantity x value; the cost plays no part.
    write_coins("000001A1",
                {coin("1859", "", "12", 2, 1.50f, 7.0f), coin("1860", "", "", 0, 9.00f, 7.0f),
                 coin("1861", "", "40", 5, 0.25f, 7.0f)});
    choose(1, "N");
    EXPECT_TRUE(run(delete_one_file));
    EXPECT_EQ(at(1, 5, 12), "DENOMINATION");
    EXPECT_EQ(at(1, 35, 7), "VARIETY");
    EXPECT_EQ(at(1, 67, 7), "RECORDS");
    EXPECT_EQ(fg(1, 5), 11);
    EXPECT_EQ(row(2), std::string(80, ' '));
    EXPECT_EQ(at(3, 5, 20), "SMALL CENT          ");
    EXPECT_EQ(at(3, 35, 30), "INDIAN HEAD                   ");
    EXPECT_EQ(at(3, 67, 3), " 3 ");
    EXPECT_EQ(fg(3, 5), 14);
    // 2 x 1.50 + 0 x 9.00 + 5 x 0.25 = 4.25; a record with quantity 0 adds nothing, whatever its
    // value.
    EXPECT_EQ(at(6, 25, 23), "TOTAL VALUE =      4.25");
    EXPECT_EQ(fg(6, 25), 14);
    EXPECT_EQ(fg(6, 47), 15);
    EXPECT_EQ(at(10, 10, 49), "DELETING A FILE WILL PERMANENTLY REMOVE THAT FILE");
    EXPECT_EQ(at(14, 10, 14), "THE MAIN MENU.");
    EXPECT_EQ(fg(12, 10), 11);
    EXPECT_EQ(at(16, 20, 23), "DELETE THIS FILE (Y/N) ");
}

TEST_F(DeleteOneFileTest, TotalValueCoversOnlyTheCountedRecords) {
    // Record 3 lies past the record count of 2.
    write_coins("000001A2", {coin("1909", "", "", 1, 1.0f, 0), coin("1910", "", "", 1, 2.0f, 0),
                             coin("1911", "", "", 100, 100.0f, 0)});
    choose(2, "N");
    EXPECT_TRUE(run(delete_one_file));
    // 1 x 1.00 + 1 x 2.00. Record 3 alone would have added 10000.00.
    EXPECT_EQ(at(6, 39, 9), "     3.00");
}

class DeleteKeepTest : public DeleteOneFileTest,
                       public ::testing::WithParamInterface<const char*> {};

// The answer must be exactly one letter, so "YES" and " Y" keep the file, though a small "y" does
// delete. A "?" here counts as a no, and the function still ends normally.
TEST_P(DeleteKeepTest, AnyAnswerButYChangesNothing) {
    const std::string master = read_bytes(data::master_file_name);
    choose(2, GetParam());
    EXPECT_TRUE(run(delete_one_file));
    EXPECT_EQ(read_bytes(data::master_file_name), master);
    EXPECT_EQ(s.master_count, 4);
    EXPECT_EQ(read_coins("000001A2"), numbered_coins(2));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteKeepTest,
                         ::testing::Values("N", "n", "", "?", "YES", " Y"));

struct DeleteCase {
    int item;
    const char* answer;
};
class DeleteRecordTest : public DeleteOneFileTest,
                         public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRecordTest, LaterDescriptionsMoveDownAndTheCoinFileGoes) {
    const int n = GetParam().item;
    choose(n, GetParam().answer);
    EXPECT_TRUE(run(delete_one_file));

    // The later descriptions close the gap and a blank one fills the end. Deleting item 2 leaves
    // A1, A3, A4 and a blank: four places in the file, but a count of 3.
    std::vector<data::FileDescription> expected = four;
    expected.erase(expected.begin() + (n - 1));
    expected.push_back(data::FileDescription::blank());
    EXPECT_EQ(read_master(), expected);  // the master file keeps its length
    EXPECT_EQ(s.master_count, 3);
    for (int i = 1; i <= 4; ++i) {
        // Exactly the chosen coin file is gone; the other three stay.
        EXPECT_EQ(exists(four[i - 1].file_name.trimmed()), i != n) << i;
    }
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

// Record 2 of 4, and the last one, where nothing moves.
INSTANTIATE_TEST_SUITE_P(Records, DeleteRecordTest,
                         ::testing::Values(DeleteCase{2, "Y"}, DeleteCase{4, "y"},
                                           DeleteCase{1, "Y"}));

// A description whose coin file is already gone can still be deleted. Adding up the value must not
// create the file, and the fourth description moves into third place.
TEST_F(DeleteOneFileTest, MissingCoinFileShowsZeroAndLeavesNothingBehind) {
    std::filesystem::remove(dir / "000001A3");
    choose(3, "Y");
    EXPECT_TRUE(run(delete_one_file));
    EXPECT_EQ(at(6, 39, 9), "     0.00");
    EXPECT_FALSE(exists("000001A3"));
    EXPECT_EQ(read_master()[2], four[3]);
}

TEST_F(DeleteOneFileTest, StoredNameThatIsNotPlainIsABadFileName) {
    write_bytes("VICTIM", "keep");
    write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "../VICTIM")});
    const std::string master = read_bytes(data::master_file_name);
    // The constructor opened the master file before it was replaced here, so it is opened again.
    open_master();
    keys.line("1");
    keys.line("1");
    // No "Y" is queued: the bad name must be met before the question whether to delete.
    keys.line("");  // the error trap
    EXPECT_EQ(run_trapped(delete_one_file), data::error::bad_file_name);
    EXPECT_EQ(read_bytes(data::master_file_name), master);
}

// Makes the function fail at one call after another, from a fresh setup each time. Two states are
// allowed: the coin file is still there with its records whole, described or not, or both it and
// its description are gone.
TEST_F(DeleteOneFileTest, DescriptionIsRemovedBeforeTheCoinFile) {
    int faulted = sweep(
        delete_one_file, [&] { setup(); }, [&] { choose(2, "Y"); },
        [&](long n, int number) {
            SCOPED_TRACE(n);
            EXPECT_EQ(number, data::error::disk_full);
            bool named = false;
            // Searches the whole master file, since a description may have moved down from its old
            // place.
            for (const auto& d : read_master()) named = named || d == four[1];
            // Never a description whose coin file is gone.
            if (exists("000001A2")) {
                EXPECT_EQ(read_coins("000001A2"), numbered_coins(2));
            } else {
                EXPECT_FALSE(named);
            }
            // The files that were not chosen must survive every failure.
            for (int i : {0, 2, 3}) EXPECT_TRUE(exists(four[i].file_name.trimmed()));
        });
    // Guards against a sweep that hardly ran: more than five calls must have been made to fail.
    EXPECT_GT(faulted, 5);
}

}  // namespace
}  // namespace quarvel::testing
