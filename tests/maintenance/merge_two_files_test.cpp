// Merge two files: the two selections and the confirmation, the new name, the copy of both
// files in order, the summary, the 1000-record limit and the order of the writes.
#include "maintenance/merge_two_files.h"

#include <gtest/gtest.h>

#include "data/failure.h"
#include "maintenance/fault_sweep.h"
#include "shell/texts.h"

namespace quarvel::testing {
namespace {

using maintenance::merge_two_files;

// Two descriptions share face value 25, so they are items 1 and 2 there, and names A1 and A2 are
// in use, which makes 000025A3 the next name. The counts match the record lists below.
const data::FileDescription washington =
    description(3, "QUARTER", "WASHINGTON", 25, "1932", "000025A1");
const data::FileDescription standing =
    description(2, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2");
const data::FileDescription mercury = description(1, "DIME", "MERCURY", 10, "1916", "000010A1");

// The blank record in the middle is deliberate test data: a copy that skipped blanks would give
// four records instead of five in the main test.
const std::vector<data::CoinRecord> abc = {coin("1932", "A", "60", 1, 5.0f, 2.0f),
                                           coin(" BLANK", "B", "", 0, 0, 0),
                                           coin("1934", "C", "12", 3, 1.5f, 1.0f)};
const std::vector<data::CoinRecord> de = {coin("1916", "D", "04", 2, 9.0f, 3.0f),
                                          coin("1917", "E", "08", 1, 7.0f, 4.0f)};

// `a` is taken by value, so appending to it leaves the caller's list alone, and `joined(abc, abc)`
// works as well.
std::vector<data::CoinRecord> joined(std::vector<data::CoinRecord> a,
                                     const std::vector<data::CoinRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MergeTwoFilesTest : public FaultSweepTest {
  protected:
    // Same order as in the sweep: files first, then the master file is opened, so that the session
    // sees these three descriptions.
    MergeTwoFilesTest() {
        setup();
        open_master();
    }
    void setup() {
        // A run that failed part way leaves its new file behind; start each run without it.
        std::filesystem::remove(dir / "000025A3");
        write_master({washington, standing, mercury});
        write_coins("000025A1", abc);
        write_coins("000025A2", de);
        write_coins("000010A1", numbered_coins(1, 1916));
        master_before = read_bytes(data::master_file_name);
    }
    // Two selections by face value and item, then the answer to the merge question.
    void choose(std::string_view face1, int item1, std::string_view face2, int item2,
                std::string_view merge = "Y") {
        keys.line(face1);
        // The item counts within its face value, not within the master file: mercury is third in
        // the file but item 1 under face value 10.
        keys.line(std::to_string(item1));
        keys.line(face2);
        keys.line(std::to_string(item2));
        keys.line(merge);
    }
    // Continues the script after `choose`: the answer to the create question, the variety, then
    // the Enter that leaves the summary. The variety is asked only once creation is agreed, so
    // tests that decline queue their answer directly instead of calling this.
    void create(std::string_view variety, std::string_view answer = "Y") {
        keys.line(answer);
        keys.line(variety);
        keys.line("");  // PRESS ENTER TO RETURN TO THE MENU
    }
    void expect_sources_unchanged() {
        EXPECT_EQ(read_coins("000025A1"), abc);
        EXPECT_EQ(read_coins("000025A2"), de);
    }
    // Only valid while the master file holds three descriptions; tests that write another number
    // compare the bytes themselves.
    void expect_nothing_written() {
        EXPECT_EQ(read_bytes(data::master_file_name), master_before);
        // The session's own count is checked beside the disk, since it could be raised without
        // anything having been written.
        EXPECT_EQ(s.master_count, 3);
        EXPECT_FALSE(exists("000025A3"));
        expect_sources_unchanged();
    }

    std::string master_before;
};

// The new description takes denomination, face value and first year from the first file, the
// variety from the keyboard, and the sum 3 + 2 = 5 as its count. The year is 1932 although the
// second file starts earlier, in 1916.
TEST_F(MergeTwoFilesTest, ThreeAndTwoRecordsMakeANewFileOfFive) {
    choose("25", 1, "25", 2);
    create("MIXED");
    EXPECT_TRUE(run(merge_two_files));

    EXPECT_EQ(read_coins("000025A3"), joined(abc, de));  // the blank record too, in order
    const auto m = read_master();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[3], description(5, "QUARTER", "MIXED", 25, "1932", "000025A3"));
    EXPECT_EQ(s.master_count, 4);
    expect_sources_unchanged();
    // Both coin files must be closed again, or the next function would find the slots in use.
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_FALSE(s.is_open(shell::Slot::source));

    EXPECT_EQ(at(8, 10, 51), "A NEW FILE HAS BEEN CREATED WITH THE FOLLOWING DATA");
    EXPECT_EQ(at(9, 10, 17), "NUMBER OF RECORDS");
    EXPECT_EQ(fg(9, 10), 11);
    EXPECT_EQ(at(9, 40, 3), " 5 ");
    // The colour is read at column 41 because the number is printed with a leading blank at column
    // 40.
    EXPECT_EQ(fg(9, 41), 14);
    EXPECT_EQ(at(10, 40, 20), "QUARTER             ");
    EXPECT_EQ(at(11, 10, 7), "VARIETY");
    EXPECT_EQ(at(11, 40, 6), "MIXED ");
    EXPECT_EQ(at(12, 40, 4), " 25 ");
    EXPECT_EQ(at(13, 10, 10), "FIRST YEAR");
    EXPECT_EQ(at(13, 40, 4), "1932");
    EXPECT_EQ(at(14, 10, 9), "FILE NAME");
    EXPECT_EQ(at(14, 40, 8), "000025A3");
    EXPECT_EQ(at(16, 10, 34), "PRESS ENTER TO RETURN TO THE MENU ");
    EXPECT_EQ(fg(16, 10), 14);
}

// Choosing one file for both sides is allowed. It has to be read twice from its first record,
// giving 2 × 3 = 6 records, and must itself stay as it was.
TEST_F(MergeTwoFilesTest, FileWithItselfGivesItsRecordsTwice) {
    choose("25", 1, "25", 1);
    create("TWICE");
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(read_coins("000025A3"), joined(abc, abc));
    EXPECT_EQ(read_master()[3].record_count, 6);
    expect_sources_unchanged();
}

// Two merges in one session. The first adds 1 + 2 = 3 records under 000010A2 and becomes entry 3
// of the master file; the second, with 3 + 1 = 4, must then land at entry 4. Swapping the roles of
// the two face values changes the name, the denomination and the year.
TEST_F(MergeTwoFilesTest, NameFollowsTheFirstFaceValueWhateverTheSecond) {
    choose("10", 1, "25", 2);
    create("MIXED");
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(read_master()[3], description(3, "DIME", "MIXED", 10, "1916", "000010A2"));

    choose("25", 1, "10", 1);
    create("MIXED");
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(read_master()[4], description(4, "QUARTER", "MIXED", 25, "1932", "000025A3"));
    EXPECT_EQ(read_coins("000025A3"), joined(abc, numbered_coins(1, 1916)));
}

// The lower-case y passes the merge question, so each pass reaches the create question, where YES,
// ? and a bare Enter all decline. The screen checks after the loop see what the last pass left
// behind.
TEST_F(MergeTwoFilesTest, ConfirmationScreenAndDecliningToCreate) {
    for (const char* answer : {"N", "", "?", "YES"}) {
        SCOPED_TRACE(answer);
        choose("25", 1, "25", 2, "y");
        keys.line(answer);
        EXPECT_TRUE(run(merge_two_files));
        expect_nothing_written();
    }
    // The new name is worked out and shown before anything is created, so declining here must
    // leave no file of that name.
    EXPECT_EQ(at(4, 10, 23), "NEW FILENAME = 000025A3");
    EXPECT_EQ(fg(4, 10), 11);
    EXPECT_EQ(fg(4, 25), 15);
    EXPECT_EQ(at(6, 10, 23), "CREATE THIS FILE (Y/N) ");
    EXPECT_EQ(at(9, 11, 12), "DENOMINATION");
    EXPECT_EQ(at(9, 31, 7), "VARIETY");
    EXPECT_EQ(at(9, 61, 8), "FILENAME");
    EXPECT_EQ(at(10, 1, 10), "FILE #1 = ");
    EXPECT_EQ(fg(10, 1), 15);
    EXPECT_EQ(at(10, 11, 7), "QUARTER");
    EXPECT_EQ(at(10, 31, 10), "WASHINGTON");
    EXPECT_EQ(at(10, 61, 8), "000025A1");
    EXPECT_EQ(fg(10, 11), 14);
    EXPECT_EQ(at(11, 31, 16), "STANDING LIBERTY");
    EXPECT_EQ(at(11, 61, 8), "000025A2");
    EXPECT_EQ(at(13, 1, 43), "DO YOU WISH TO MERGE THESE TWO FILES (Y/N) ");
}

// Answering no is not an exit: the function goes back to the first selection, and it takes a
// further empty entry there to leave. Without that Enter the script would run out of keys.
TEST_F(MergeTwoFilesTest, DecliningTheMergeStartsAgainAtTheFirstSelection) {
    choose("25", 1, "25", 2, "n");
    keys.line("");  // leaves at the first selection's face value
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(at(1, 25, 30), "SELECT FIRST FILE TO BE MERGED");
    expect_nothing_written();
}

// The ? stands where the second face value is expected. The first choice is dropped and the
// function still returns true.
TEST_F(MergeTwoFilesTest, LeavingAtTheSecondSelectionWritesNothing) {
    keys.line("25");
    keys.line("1");
    keys.line("?");
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(at(1, 25, 31), "SELECT SECOND FILE TO BE MERGED");
    expect_nothing_written();
}

struct VarietyCase {
    const char* typed;
    const char* stored;
};
class MergeVarietyTest : public MergeTwoFilesTest,
                         public ::testing::WithParamInterface<VarietyCase> {};

// The variety here is treated unlike the one in the description editor: ? is stored as text and
// does not leave, and a long entry is not refused. The 36 characters typed are cut to 30, ending
// in 1234, and shorter ones are padded with blanks.
TEST_P(MergeVarietyTest, VarietyIsTakenAsTypedAndCutWhenStored) {
    choose("25", 1, "25", 2);
    create(GetParam().typed);
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(read_master()[3].variety.view(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Varieties, MergeVarietyTest,
                         ::testing::Values(VarietyCase{"", "                              "},
                                           VarietyCase{"?", "?                             "},
                                           VarietyCase{"mixed", "mixed                         "},
                                           VarietyCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890",
                                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"}));

// 000025A3 is free, yet the merge is refused: the new name follows on from the names in use and
// does not fill gaps. After 000025Z9 it must not spill over into 000026A1, which belongs to
// another face value.
TEST_F(MergeTwoFilesTest, NoSuccessorNameIsTooManyFiles) {
    write_master(
        {washington, standing, mercury, description(0, "QUARTER", "LAST", 25, "1999", "000025Z9")});
    master_before = read_bytes(data::master_file_name);
    // Opened again so that the session counts the fourth description just written.
    open_master();
    choose("25", 1, "25", 2);
    keys.keys("\r");  // the message box
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(s.last_message, "TOO MANY FILES");
    EXPECT_EQ(read_bytes(data::master_file_name), master_before);
    EXPECT_FALSE(exists("000026A1"));
}

// A count below 0 in either file is damage: refused before anything is written, whichever
// of the two selections it is.
TEST_F(MergeTwoFilesTest, ACountBelowZeroInEitherFileIsRefused) {
    struct Case {
        const char* which;
        int first_count, second_count;
    };
    // The last case is the reason for testing each count by itself: 3 + -2 = 1 looks like a valid
    // total, so a check on the sum alone would let it through. The first case hides in the same
    // way, with -1 + 2 = 1.
    for (Case c : {Case{"first", -1, 2}, Case{"second", 3, -1}, Case{"both", -5, -5},
                   Case{"second, with a first that makes up for it", 3, -2}}) {
        SCOPED_TRACE(c.which);
        data::FileDescription first = washington, second = standing;
        first.record_count = static_cast<std::int16_t>(c.first_count);
        second.record_count = static_cast<std::int16_t>(c.second_count);
        write_master({first, second, mercury});
        master_before = read_bytes(data::master_file_name);
        s.close_all();
        // Cleared on each pass, or the message left by the pass before would satisfy the check
        // below.
        s.last_message.clear();
        open_master();
        choose("25", 1, "25", 2);
        keys.keys("\r");  // the message box
        EXPECT_TRUE(run(merge_two_files));
        // No key may be left over: the refusal comes after both selections and the merge answer
        // and waits for exactly one key. A leftover would also be read by the next pass.
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_EQ(s.last_message, shell::text::count_below_0_nothing_written);
        expect_nothing_written();
    }
}

struct LimitCase {
    int second_count;
    bool refused;
};
class MergeLimitTest : public MergeTwoFilesTest, public ::testing::WithParamInterface<LimitCase> {};

// The limit is inclusive: 600 + 400 = 1000 is merged, 600 + 401 = 1001 is refused. The refused
// script has only the key for the message box, so the refusal must come before the create
// question.
TEST_P(MergeLimitTest, NewFileAboveTheLimitIsRefusedBeforeAnythingIsWritten) {
    const int second = GetParam().second_count;
    write_master({description(600, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                  description(second, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2")});
    write_coins("000025A1", numbered_coins(600));
    write_coins("000025A2", numbered_coins(second));
    master_before = read_bytes(data::master_file_name);
    open_master();
    choose("25", 1, "25", 2);
    if (GetParam().refused) {
        keys.keys("\r");  // the message box
    } else {
        create("MIXED");
    }
    EXPECT_TRUE(run(merge_two_files));
    if (GetParam().refused) {
        EXPECT_EQ(s.last_message, "MERGED FILE WOULD EXCEED 1000 RECORDS");
        EXPECT_EQ(read_bytes(data::master_file_name), master_before);
        EXPECT_FALSE(exists("000025A3"));
    } else {
        // Entry 2, because this test's master file starts with two descriptions instead of three.
        EXPECT_EQ(read_master()[2].record_count, 1000);
        EXPECT_EQ(read_coins("000025A3"), joined(numbered_coins(600), numbered_coins(second)));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, MergeLimitTest,
                         ::testing::Values(LimitCase{400, false}, LimitCase{401, true},
                                           LimitCase{32000, true}));

// The number of records copied comes from the description, not from the file. With the file gone,
// the two records it promises arrive as zero records, so the new file still has the five its
// description states.
TEST_F(MergeTwoFilesTest, MissingSourceCopiesAsZeroRecords) {
    std::filesystem::remove(dir / "000025A2");
    choose("25", 1, "25", 2);
    create("MIXED");
    EXPECT_TRUE(run(merge_two_files));
    EXPECT_EQ(read_coins("000025A3"),
              joined(abc, {data::CoinRecord::zero(), data::CoinRecord::zero()}));
}

// The bad name belongs to the second selection. The script goes from the merge answer straight to
// the error trap, so the name must be rejected before the create question is asked.
TEST_F(MergeTwoFilesTest, StoredNameThatIsNotPlainIsABadFileNameBeforeAnythingIsWritten) {
    write_master({washington, description(2, "QUARTER", "STANDING", 25, "1916", "../X")});
    master_before = read_bytes(data::master_file_name);
    open_master();
    choose("25", 1, "25", 2);
    keys.line("");  // the error trap
    EXPECT_EQ(run_trapped(merge_two_files), data::error::bad_file_name);
    EXPECT_EQ(read_bytes(data::master_file_name), master_before);
}

// The rule under failure is one-sided: records may not exist without a description, but a
// description may stand over a file that is still empty or only partly copied. The append must
// therefore come first.
TEST_F(MergeTwoFilesTest, DescriptionIsAppendedBeforeAnyRecordIsCopied) {
    const auto merged = description(5, "QUARTER", "MIXED", 25, "1932", "000025A3");
    int faulted = sweep(
        merge_two_files, [&] { setup(); },
        [&] {
            choose("25", 1, "25", 2);
            create("MIXED");
        },
        [&](long n, int number) {
            SCOPED_TRACE(n);
            EXPECT_EQ(number, data::error::disk_full);
            expect_sources_unchanged();
            // Records in the new file only under its description.
            const auto m = read_master();
            if (!read_bytes("000025A3").empty()) {
                EXPECT_EQ(m.size(), 4u);
            }
            // A fourth description, if there is one, has to be complete; a half-written one would
            // fail here.
            if (m.size() == 4u) {
                EXPECT_EQ(m[3], merged);
            }
        });
    // Guards against a sweep that ends early and so checks little or nothing.
    EXPECT_GT(faulted, 5);
}

}  // namespace
}  // namespace quarvel::testing
