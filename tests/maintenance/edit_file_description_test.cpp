// Edit file description: the YES gate, the six fields with their refusals, the name test,
// the save and the rename, and the order of the writes under failure.
#include "maintenance/edit_file_description.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "data/failure.h"
#include "maintenance/fault_sweep.h"

namespace quarvel::testing {
namespace {

using maintenance::edit_file_description;

// The numbers tie the fixture together: the count of 3 matches the three records `setup` writes to
// 000001A1, and face value 1 with item 1 is what `choose_cent` types to reach this description. It
// stands first in the master file, so the tests look for its edited form in `m[0]`.
const data::FileDescription cent =
    description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1");
// The bystander: it stays in `m[1]`, and its file name serves as one that is already taken.
const data::FileDescription quarter =
    description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1");

class EditFileDescriptionTest : public FaultSweepTest {
  protected:
    // The files have to be on disk before the master file is opened. `setup` is a separate method
    // because the fault sweep calls it again before each run.
    EditFileDescriptionTest() {
        setup();
        open_master();
    }
    void setup() {
        write_master({cent, quarter});
        write_coins("000001A1", numbered_coins(3));
        write_coins("000025A1", numbered_coins(2, 1932));
        // The reference bytes are read back after writing, so later comparisons are byte for byte
        // against what was really on disk, padding included.
        master_before = read_bytes(data::master_file_name);
        coins_before = read_bytes("000001A1");
    }
    // Face value 1, item 1, then the gate.
    void choose_cent(std::string_view gate = "YES") {
        keys.line("1");
        keys.line("1");
        keys.line(gate);
    }
    // Answers the six questions in the order asked: count, denomination, variety, face value,
    // first year, file name. An empty string is a bare Enter and keeps the old value. The question
    // whether the data is correct is not included, so each test queues that answer itself.
    void fields(const std::array<std::string, 6>& entries) {
        for (const auto& e : entries) keys.line(e);
    }
    // A set, because a directory iterator gives no fixed order and two listings could otherwise
    // differ without any file having changed.
    std::set<std::string> files_on_disk() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }
    // Covers the master file and the cent's coin file only. A stray new file goes unnoticed here,
    // so tests that could leave one also use `exists` or `files_on_disk`.
    void expect_nothing_written() {
        EXPECT_EQ(read_bytes(data::master_file_name), master_before);
        EXPECT_EQ(read_bytes("000001A1"), coins_before);
    }

    std::string master_before;
    std::string coins_before;
};

// Answering Y goes through the save, which must reproduce the master file byte for byte. The empty
// file name must also bypass the name test, since typing 000001A1 itself is refused as taken.
TEST_F(EditFileDescriptionTest, EnterEverywhereRewritesUnchangedAndShowsKeptValues) {
    choose_cent();
    fields({"", "", "", "", "", ""});
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));
    expect_nothing_written();
    // The old description on row 2 in light cyan, the count as bare digits.
    EXPECT_EQ(at(1, 1, 4), "RECS");
    EXPECT_EQ(at(2, 1, 4), "3   ");
    EXPECT_EQ(at(2, 5, 20), "SMALL CENT          ");
    EXPECT_EQ(at(2, 25, 30), "INDIAN HEAD                   ");
    EXPECT_EQ(at(2, 56, 3), " 1 ");
    EXPECT_EQ(at(2, 66, 4), "1859");
    EXPECT_EQ(at(2, 71, 8), "000001A1");
    EXPECT_EQ(fg(2, 5), 11);
    // Kept values on row 3 under the old ones and at column 35 of their own rows.
    EXPECT_EQ(at(3, 1, 3), " 3 ");
    EXPECT_EQ(at(3, 5, 20), "SMALL CENT          ");
    EXPECT_EQ(at(3, 56, 3), " 1 ");
    EXPECT_EQ(at(3, 71, 8), "000001A1");
    // The six fields sit on rows 8 to 13, one row each in the order asked, with the label at
    // column 12 and the kept value at column 35.
    EXPECT_EQ(at(8, 12, 19), "NUMBER OF RECORDS  ");
    EXPECT_EQ(at(8, 35, 3), " 3 ");
    EXPECT_EQ(at(10, 35, 11), "INDIAN HEAD");
    EXPECT_EQ(at(13, 12, 10), "FILENAME  ");
    EXPECT_EQ(at(13, 35, 8), "000001A1");
    EXPECT_EQ(fg(13, 12), 14);
    EXPECT_EQ(at(6, 20, 25), "IS THIS NEW DATA CORRECT ");
    // The warning rows were blanked before the fields.
    EXPECT_EQ(row(11).find("PROCEDE"), std::string::npos);
}

// Changes all six values at once. The lower case of "half cent" is kept, a year shorter than four
// characters is accepted, and the count 12.5 is stored as 12.
TEST_F(EditFileDescriptionTest, TypedFieldsAreSavedAndTheCoinFileRenamed) {
    choose_cent();
    fields({"12.5", "half cent", "BRAIDED HAIR", ".5", "19", "PENNY"});
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));

    auto m = read_master();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], description(12, "half cent", "BRAIDED HAIR", 0.5f, "19", "PENNY"));
    // The stored name is padded with blanks to eight characters, while the file on disk is called
    // PENNY without them.
    EXPECT_EQ(m[0].file_name.view(), "PENNY   ");
    EXPECT_EQ(m[1], quarter);
    EXPECT_FALSE(exists("000001A1"));
    EXPECT_EQ(read_bytes("PENNY"), coins_before);
    // Still 2: the edited description replaces the old one in its place and is not appended.
    EXPECT_EQ(s.master_count, 2);
    // Typed entries on row 3 in the entry colour: the count as typed, the face value as a
    // number.
    EXPECT_EQ(at(3, 1, 4), "12.5");
    EXPECT_EQ(at(3, 5, 9), "half cent");
    EXPECT_EQ(at(3, 56, 4), " .5 ");
    EXPECT_EQ(at(3, 66, 2), "19");
    EXPECT_EQ(at(3, 71, 5), "PENNY");
    EXPECT_EQ(fg(3, 71), 15);
}

struct CountCase {
    const char* typed;
    int stored;
};
class EditCountTest : public EditFileDescriptionTest,
                      public ::testing::WithParamInterface<CountCase> {};

// A tie goes to the even neighbour: 12.5 gives 12 but 13.5 gives 14. 1000.5 rounds to 1000 and is
// accepted, so refusing every typed value above 1000 before rounding would break this case. A
// typed 0 is stored as 0 and is not taken for an empty entry.
TEST_P(EditCountTest, CountIsRoundedHalfToEven) {
    choose_cent();
    fields({GetParam().typed, "", "", "", "", ""});
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));
    EXPECT_EQ(read_master()[0].record_count, GetParam().stored);
    // Silence shows that the entry was accepted at once; a refusal beeps.
    EXPECT_EQ(keys.beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, EditCountTest,
                         ::testing::Values(CountCase{"12.5", 12}, CountCase{"13.5", 14},
                                           CountCase{"0", 0}, CountCase{"1000", 1000},
                                           CountCase{"1000.5", 1000}));

// `field` has two uses in the test: it picks where the bad entry goes into the script, and 8 plus
// `field` is the screen row to inspect.
struct Refusal {
    int field;  // 0 to 5 in the order asked
    const char* typed;
    const char* message;
};
class EditRefusalTest : public EditFileDescriptionTest,
                        public ::testing::WithParamInterface<Refusal> {};

// The refused field consumes three inputs: the bad entry, the key for the message box, then the
// empty entry that keeps the old value. If the function moved on instead of asking again, the
// remaining answers would be shifted by one and the Y would land on the wrong question.
TEST_P(EditRefusalTest, RefusedEntryAsksTheSameFieldAgain) {
    const Refusal& r = GetParam();
    choose_cent();
    for (int f = 0; f < 6; ++f) {
        if (f == r.field) {
            keys.line(r.typed);
            keys.keys("\r");  // the message box
        }
        keys.line("");
    }
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));
    EXPECT_EQ(s.last_message, r.message);
    EXPECT_EQ(keys.beeps(), 1);
    // The field's row was blanked before it was asked again.
    EXPECT_EQ(row(8 + r.field).find(r.typed), std::string::npos);
    expect_nothing_written();
}

// Each text that is too long is one character over its field: 21, 31, 5 and 9 against widths of
// 20, 30, 4 and 8. 40000 does not fit the 16-bit record count, so it must be refused as too high
// before it is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Fields, EditRefusalTest,
    ::testing::Values(Refusal{0, "12A", "NON-NUMERIC ENTRY"}, Refusal{0, "-3", "NON-NUMERIC ENTRY"},
                      Refusal{0, "1001", "ENTRY TOO HIGH"}, Refusal{0, "40000", "ENTRY TOO HIGH"},
                      Refusal{1, "ABCDEFGHIJKLMNOPQRSTU", "ENTRY TOO LONG"},
                      Refusal{2, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", "ENTRY TOO LONG"},
                      Refusal{3, "2 5", "NON-NUMERIC ENTRY"}, Refusal{4, "19090", "ENTRY TOO LONG"},
                      Refusal{5, "ABCDEFGHI", "ENTRY TOO LONG"}));

// The other side of the length limits: 20, 30, 4 and 8 characters fill their fields exactly and
// must be stored uncut.
TEST_F(EditFileDescriptionTest, FieldsAtFullWidthAreAccepted) {
    choose_cent();
    fields({"", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "", "1909", "ABCDEFGH"});
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));
    EXPECT_EQ(read_master()[0],
              description(3, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", 1, "1909",
                          "ABCDEFGH"));
    EXPECT_EQ(read_bytes("ABCDEFGH"), coins_before);
}

class EditGateTest : public EditFileDescriptionTest,
                     public ::testing::WithParamInterface<const char*> {};

// The comparison is exact, so lower case and even a trailing blank after YES count as a no.
// Declining is a normal end and returns true.
TEST_P(EditGateTest, OnlyCapitalYesGoesOn) {
    choose_cent(GetParam());
    EXPECT_TRUE(run(edit_file_description));  // the script holds no field entries
    expect_nothing_written();
    EXPECT_EQ(at(11, 30, 17), "PROCEDE (YES/NO) ");
}

INSTANTIATE_TEST_SUITE_P(Answers, EditGateTest,
                         ::testing::Values("yes", "Yes", "YES ", "Y", "NO", "", "?"));

// The count and denomination were already accepted when ? is typed, so this shows that accepted
// entries are held back and not written field by field.
TEST_F(EditFileDescriptionTest, QuestionMarkAtAFieldLeavesWithNothingWritten) {
    choose_cent();
    keys.line("7");
    keys.line("DOLLAR");
    keys.line("?");
    EXPECT_TRUE(run(edit_file_description));
    expect_nothing_written();
}

// Unlike the gate, this question wants a single Y, and YES counts as a no. All four passes share
// one session, so a declined edit must also leave the master file usable for the next.
TEST_F(EditFileDescriptionTest, OnlyCapitalYSaves) {
    for (const char* answer : {"y", "N", "", "YES"}) {
        SCOPED_TRACE(answer);
        choose_cent();
        fields({"7", "DOLLAR", "", "", "", ""});
        keys.line(answer);
        EXPECT_TRUE(run(edit_file_description));
        expect_nothing_written();
    }
}

class EditExistingNameTest : public EditFileDescriptionTest,
                             public ::testing::WithParamInterface<const char*> {};

// The refusal comes straight after the sixth field, so the script holds no answer to the save
// question, and the function returns false instead of true. The lower-case "coinmstr" must be
// refused just like the master file's own name.
TEST_P(EditExistingNameTest, NameOfAFileWithContentsIsRefused) {
    choose_cent();
    fields({"7", "", "", "", "", GetParam()});
    keys.line("");  // PRESS ENTER
    EXPECT_FALSE(run(edit_file_description));
    EXPECT_EQ(at(20, 10, 41), "NEW FILENAME ALREADY EXISTS - PRESS ENTER");
    EXPECT_EQ(keys.beeps(), 1);
    expect_nothing_written();
    EXPECT_EQ(read_coins("000025A1"), numbered_coins(2, 1932));
    // The slot must be free again after a refusal too, not only after a save.
    EXPECT_FALSE(s.is_open(shell::Slot::spare));
}

// Its own name counts as taken: an empty entry is the way to keep it.
INSTANTIATE_TEST_SUITE_P(Names, EditExistingNameTest,
                         ::testing::Values("COINMSTR", "coinmstr", "000025A1", "000001A1"));

// Looking only at the disk would find this name free. The descriptions have to be searched as
// well, or two of them would end up naming one coin file.
TEST_F(EditFileDescriptionTest, NameAnotherDescriptionHoldsIsRefusedEvenWithoutItsFile) {
    // The quarter's coin file is gone from the disk; its name still belongs to it.
    std::filesystem::remove(dir / "000025A1");
    choose_cent();
    fields({"", "", "", "", "", "000025A1"});
    keys.line("");  // PRESS ENTER
    EXPECT_FALSE(run(edit_file_description));
    EXPECT_EQ(at(20, 10, 41), "NEW FILENAME ALREADY EXISTS - PRESS ENTER");
    expect_nothing_written();
    EXPECT_FALSE(exists("000025A1"));
}

// Contents decide whether a name is taken: a file of zero bytes does not block the rename and
// gives way to the coin file.
TEST_F(EditFileDescriptionTest, EmptyFileOfTheNewNameIsDeletedAndReplaced) {
    write_bytes("NEWNAME", "");
    choose_cent();
    fields({"", "", "", "", "", "NEWNAME"});
    keys.line("Y");
    EXPECT_TRUE(run(edit_file_description));
    EXPECT_EQ(read_bytes("NEWNAME"), coins_before);
    EXPECT_FALSE(exists("000001A1"));
    EXPECT_EQ(read_master()[0].file_name.view(), "NEWNAME ");
}

// The name test can put an empty file under the new name, so by the time the change is declined
// that file must be gone again.
TEST_F(EditFileDescriptionTest, NameTestLeavesNoFileWhenTheChangeIsDeclined) {
    choose_cent();
    fields({"", "", "", "", "", "PENNY"});
    keys.line("N");
    EXPECT_TRUE(run(edit_file_description));
    EXPECT_FALSE(exists("PENNY"));
    expect_nothing_written();
}

class EditBadNameTest : public EditFileDescriptionTest,
                        public ::testing::WithParamInterface<const char*> {};

// These names end in an error caught by the trap, not in the message for a taken name. Three
// blanks are a typed name, unlike an empty entry, which would keep the old one.
TEST_P(EditBadNameTest, NameThatIsNotPlainIsABadFileNameBeforeAnythingIsOpened) {
    const auto files = files_on_disk();
    choose_cent();
    fields({"7", "", "", "", "", GetParam()});
    keys.line("");  // the error trap
    EXPECT_EQ(run_trapped(edit_file_description), data::error::bad_file_name);
    expect_nothing_written();
    EXPECT_EQ(files_on_disk(), files);
}

INSTANTIATE_TEST_SUITE_P(Names, EditBadNameTest,
                         ::testing::Values("A/B", "../X", ".", "..", "   "));

// Here the typed name is fine and the old name from the master file is the bad one. The error
// comes only after the Y, yet the master file must be unchanged, so the old name has to be checked
// before the description is written.
TEST_F(EditFileDescriptionTest, StoredNameThatIsNotPlainIsNeverRenamed) {
    write_bytes("VICTIM", "keep");
    write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "../VICTIM"), quarter});
    master_before = read_bytes(data::master_file_name);
    choose_cent();
    fields({"", "", "", "", "", "PENNY"});
    keys.line("Y");
    keys.line("");  // the error trap
    EXPECT_EQ(run_trapped(edit_file_description), data::error::bad_file_name);
    EXPECT_EQ(read_bytes(data::master_file_name), master_before);
    EXPECT_FALSE(exists("PENNY"));
}

// Wherever a call fails, only two outcomes are allowed: the records are in PENNY and the
// description says PENNY, or they are in 000001A1 and the description still says that. The
// quarter's description must survive in both.
TEST_F(EditFileDescriptionTest, DescriptionAlwaysNamesTheFileHoldingTheRecords) {
    const auto renamed = description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "PENNY");
    int faulted = sweep(
        edit_file_description, [&] { setup(); },
        [&] {
            choose_cent();
            fields({"", "", "", "", "", "PENNY"});
            keys.line("Y");
        },
        [&](long n, int number) {
            SCOPED_TRACE(n);
            EXPECT_EQ(number, data::error::disk_full);
            const auto m = read_master();
            ASSERT_EQ(m.size(), 2u);
            EXPECT_EQ(m[1], quarter);
            // The name test may leave an empty PENNY behind when it fails.
            if (!read_bytes("PENNY").empty()) {
                // Renamed: the description already names it.
                EXPECT_EQ(m[0], renamed);
                EXPECT_EQ(read_bytes("PENNY"), coins_before);
                EXPECT_FALSE(exists("000001A1"));
            } else {
                // Not renamed: the old description still names the coin file.
                EXPECT_EQ(m[0], cent);
                EXPECT_EQ(read_bytes("000001A1"), coins_before);
            }
        });
    // A sweep that failed no run would never call the check and would pass empty-handed; this
    // lower bound rules that out.
    EXPECT_GT(faulted, 5);
}

}  // namespace
}  // namespace quarvel::testing
