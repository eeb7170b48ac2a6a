// Create new file: the starter file, copies of a range with and without holdings, the
// field checks, the confirmation, and the name the file-name rule gives.
#include "maintenance/create_new_file.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Starts from a master file with a source of 10 records and an empty one, 000002A1, whose coin
// file is never written. The helpers only queue answers, so they must be called in the order in
// which the screens ask.
class CreateNewFileTest : public SessionTest {
  protected:
    CreateNewFileTest() {
        write_master({description(10, "CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(0, "CENT", "EMPTY", 2, "1864", "000002A1")});
        write_coins("000001A1", numbered_coins(10));
    }
    void fields(std::string_view denomination = "QUARTER", std::string_view variety = "WASHINGTON",
                std::string_view face = "25", std::string_view year = "1932") {
        keys.line(denomination);
        keys.line(variety);
        keys.line(face);
        keys.line(year);
    }
    // Item 1 of face value `face` as the source.
    void source(std::string_view face = "1") {
        keys.line("Y");
        keys.line(face);
        keys.line("1");
    }
    // True when the function came to its own end, whether or not it made a file; false when "?"
    // left it at an earlier question.
    bool create() {
        open_master();
        return run(maintenance::create_new_file);
    }
    std::vector<data::FileDescription> master() const { return read_master(); }
};

TEST_F(CreateNewFileTest, StarterFile) {
    keys.line("n");
    fields("QUARTER", "WASHINGTON", "25", "1909");
    keys.line("Y");
    ASSERT_TRUE(create());
    auto m = master();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2], description(1, "QUARTER", "WASHINGTON", 25, "1909", "000025A1"));
    EXPECT_EQ(s.master_count, 3);
    // A starter file holds one record of 40 bytes: the year padded to 8 characters, then 32 zero
    // bytes.
    EXPECT_EQ(read_bytes("000025A1"), std::string("1909    ") + std::string(32, '\0'));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

TEST_F(CreateNewFileTest, FirstScreenAndConfirmation) {
    keys.line("N");
    fields();
    keys.line("y");  // only a capital Y creates
    ASSERT_TRUE(create());
    EXPECT_EQ(at(1, 25, 30), "       CREATE NEW FILE        ");
    EXPECT_EQ(bg(1, 25), 7);
    EXPECT_EQ(at(4, 2, 7), "QUARTER");
    EXPECT_EQ(at(4, 22, 10), "WASHINGTON");
    EXPECT_EQ(at(4, 54, 2), "25");
    EXPECT_EQ(at(4, 64, 4), "1932");
    EXPECT_EQ(fg(4, 2), 15);
    EXPECT_EQ(at(21, 15, 53), "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES ");
    EXPECT_EQ(at(15, 20, 23), "NEW FILENAME - 000025A1");
    EXPECT_EQ(fg(15, 35), 11);
    EXPECT_EQ(at(16, 20, 24), "CREATE THIS FILE (Y/N) y");
    // With a refused confirmation neither the description nor the coin file may appear.
    EXPECT_EQ(master().size(), 2u);
    EXPECT_FALSE(exists("000025A1"));
}

TEST_F(CreateNewFileTest, BadAnswerAsksTheFirstScreenAgain) {
    keys.line("X");
    // Enter answers the error message; the question is then asked again and takes the "?".
    keys.keys("\r");
    keys.line("?");
    EXPECT_FALSE(create());
    EXPECT_EQ(s.last_message, "MUST BE Y OR N");
    EXPECT_EQ(at(12, 20, 37), "COPY RECORDS FROM ANOTHER FILE (Y/N) ");
    EXPECT_EQ(at(22, 15, 53), "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES ");
    EXPECT_EQ(master().size(), 2u);
}

TEST_F(CreateNewFileTest, CopyRangeWithHoldings) {
    source();
    keys.line("N");
    keys.line("3");
    keys.line("7");
    keys.line("Y");
    fields("CENT", "COPY", "1", "1859");
    keys.line("Y");
    ASSERT_TRUE(create());
    auto m = master();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2], description(5, "CENT", "COPY", 1, "1859", "000001A2"));
    auto all = numbered_coins(10);
    // The range counts from 1 and includes both ends: 3 to 7 is 7 - 3 + 1 = 5 records, at indexes
    // 2 to 6.
    EXPECT_EQ(read_coins("000001A2"),
              std::vector<data::CoinRecord>(all.begin() + 2, all.begin() + 7));
    // Each copied record was shown on its own line.
    EXPECT_NE(screen().find("VARIETY 7"), std::string::npos);
}

// Each refused entry beeps once and needs an Enter to go on, so the four bad ones give four beeps.
// The source has 10 records, so 0 and 11 lie just outside the range on either side.
TEST_F(CreateNewFileTest, SourceScreenAndRangeChecks) {
    source();
    keys.line("N");
    keys.line("1A");  // NON-NUMERIC
    keys.keys("\r");
    keys.line("0");  // INVALID
    keys.keys("\r");
    keys.line("11");  // INVALID
    keys.keys("\r");
    keys.line("4");
    keys.line("3");  // below the first: INVALID
    keys.keys("\r");
    keys.line("?");
    EXPECT_FALSE(create());
    EXPECT_EQ(s.last_message, "INVALID ENTRY");
    EXPECT_EQ(keys.beeps(), 4);
    EXPECT_EQ(at(3, 2, 12), "DENOMINATION");
    EXPECT_EQ(at(4, 2, 4), "CENT");
    EXPECT_EQ(at(4, 22, 11), "INDIAN HEAD");
    EXPECT_EQ(at(4, 54, 3), " 1 ");
    EXPECT_EQ(at(11, 10, 33), "THE OLD FILE CONTAINS 10 RECORDS.");
    EXPECT_EQ(fg(11, 33), 15);
    EXPECT_EQ(master().size(), 2u);
}

TEST_F(CreateNewFileTest, LastRecordEqualToFirstCopiesOne) {
    source();
    // Small letters are taken at these questions, unlike the confirmation, which needs a capital
    // Y.
    keys.line("n");
    keys.line("4");
    keys.line("4");
    keys.line("y");
    fields("CENT", "ONE", "1", "1859");
    keys.line("Y");
    ASSERT_TRUE(create());
    EXPECT_EQ(master()[2].record_count, 1);
    // From 4 to 4 is one record, record 4, at index 3.
    EXPECT_EQ(read_coins("000001A2"), std::vector<data::CoinRecord>{numbered_coins(10)[3]});
}

TEST_F(CreateNewFileTest, CopyWithoutHoldingsClearsThem) {
    source();
    keys.line("Y");
    keys.line("N");
    fields("CENT", "BARE", "1", "1859");
    keys.line("Y");
    ASSERT_TRUE(create());
    auto got = read_coins("000001A2");
    ASSERT_EQ(got.size(), 10u);
    auto all = numbered_coins(10);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Date and variety are kept; the other four fields are back to blank or zero.
        EXPECT_EQ(got[i], coin(all[i].date.view(), all[i].variety.view(), "  ", 0, 0, 0)) << i;
    }
    EXPECT_EQ(master()[2].record_count, 10);
}

TEST_F(CreateNewFileTest, EmptySourceGivesEmptyFile) {
    // The description counts no records and no coin file stands behind it. The copy must still
    // succeed and make a file of length 0.
    source("2");
    keys.line("Y");
    keys.line("Y");
    fields("CENT", "TWO", "2", "1864");
    keys.line("Y");
    ASSERT_TRUE(create());
    EXPECT_EQ(master()[2], description(0, "CENT", "TWO", 2, "1864", "000002A2"));
    EXPECT_TRUE(exists("000002A2"));
    EXPECT_EQ(read_bytes("000002A2"), "");
}

TEST_F(CreateNewFileTest, FieldWidthsAndChecks) {
    keys.line("N");
    // One character over the limit of 20; the next entry fits exactly.
    keys.line(std::string(21, 'D'));  // too long
    keys.keys("\r");
    keys.line(std::string(20, 'D'));
    keys.line("V");
    keys.line("2 5");  // NON-NUMERIC
    keys.keys("\r");
    keys.line("12345678901");  // too long
    keys.keys("\r");
    keys.line("5");
    keys.line("19");
    keys.line("Y");
    ASSERT_TRUE(create());
    // One beep each for the 21 characters, the "2 5" and the 11-character face value.
    EXPECT_EQ(keys.beeps(), 3);
    auto m = master();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].denomination.view(), std::string(20, 'D'));
    // A short year is padded to 4 characters in the description and to 8 in the coin record.
    EXPECT_EQ(m[2].first_year.view(), "19  ");
    EXPECT_EQ(m[2].file_name.view(), "000005A1");
    EXPECT_EQ(read_bytes("000005A1").substr(0, 8), "19      ");
}

TEST_F(CreateNewFileTest, EntryFieldShownOnRed) {
    keys.line("N");
    keys.line("?");
    EXPECT_FALSE(create());
    EXPECT_EQ(at(15, 15, 31), "ENTER DENOMINATION FOR NEW FILE");
    EXPECT_EQ(at(17, 15, 50), "SAMPLE ENTRY - SMALL CENT, QUARTER DOLLAR, DOLLAR ");
    EXPECT_EQ(fg(17, 30), 11);
    // The entry field starts at column 15 and is 20 wide, so column 34 is its last red one and 35
    // has the screen's own background.
    EXPECT_EQ(bg(19, 34), 4);
    EXPECT_EQ(bg(19, 35), 1);
}

// Each field starts on clean rows: nothing of a longer instruction, samples line, entry
// field or refused entry before it is left over.
TEST_F(CreateNewFileTest, FieldRowsBlankedBetweenQuestions) {
    keys.line("N");
    // From column 15, 21 characters end at column 35, one past the field, so blanking the field
    // alone would leave a D behind.
    keys.line(std::string(21, 'D'));  // too long, reaches column 35
    keys.keys("\r");
    keys.line("?");
    EXPECT_FALSE(create());
    EXPECT_EQ(row(19), std::string(14, ' ') + "?" + std::string(65, ' '));

    // The second half starts the function again from the beginning, to compare a later field whose
    // instruction and entry field are shorter than those before it.
    s.close_all();
    keys.line("N");
    keys.line("DENOMINATION");
    keys.line("VARIETY");
    keys.line("?");
    EXPECT_FALSE(create());
    EXPECT_EQ(row(15),
              std::string(14, ' ') + "ENTER FACE VALUE FOR NEW FILE" + std::string(37, ' '));
    EXPECT_EQ(row(17), std::string(14, ' ') + "SAMPLE ENTRIES - .5, 1, 2, 3, 5, 10, 25, 50, 100, " +
                           std::string(16, ' '));
    EXPECT_EQ(fg(17, 15), 14);
    EXPECT_EQ(fg(17, 32), 11);
    EXPECT_EQ(row(19), std::string(14, ' ') + "?" + std::string(65, ' '));
    // The face value field is 10 wide, columns 15 to 24, so red left at column 25 would come from
    // the wider field before it.
    EXPECT_EQ(bg(19, 24), 4);
    EXPECT_EQ(bg(19, 25), 1);
    for (int r : {16, 18, 20}) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(at(4, 2, 12), "DENOMINATION");
    EXPECT_EQ(at(4, 22, 7), "VARIETY");
}

TEST_F(CreateNewFileTest, ConfirmationOnBlankedRows) {
    keys.line("N");
    fields();
    keys.line("?");  // at the last question, like any answer but "Y"
    EXPECT_TRUE(create());
    for (int r = 5; r <= 20; ++r) {
        // Rows 15 and 16 hold the new name and the question; every other row from 5 to 20 must
        // have lost what the fields left there.
        if (r == 15 || r == 16) continue;
        EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    }
    EXPECT_EQ(row(15), std::string(19, ' ') + "NEW FILENAME - 000025A1" + std::string(38, ' '));
    EXPECT_EQ(fg(15, 20), 14);
    EXPECT_EQ(fg(16, 20), 14);
    EXPECT_EQ(at(16, 20, 24), "CREATE THIS FILE (Y/N) ?");
    EXPECT_EQ(at(21, 15, 53), "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES ");
    EXPECT_EQ(master().size(), 2u);
}

TEST_F(CreateNewFileTest, NameFromRuleWithPoint) {
    keys.line("N");
    fields("HALF CENT", "LIBERTY CAP", ".5", "1793");
    keys.line("Y");
    ASSERT_TRUE(create());
    // With a point in the face value the letter stands last, not before a digit as in 000025A1.
    EXPECT_EQ(master()[2].file_name.view(), "0000005A");
    EXPECT_FLOAT_EQ(master()[2].face_value, 0.5f);
}

TEST_F(CreateNewFileTest, TooManyFilesWritesNothing) {
    // Z9 is the last name of a face value. A1 is free here, yet the function refuses: the new name
    // follows the last one described and does not fill gaps.
    write_master({description(1, "QUARTER", "LAST", 25, "1932", "000025Z9")});
    const std::string before = read_bytes(data::master_file_name);
    keys.line("N");
    fields();
    keys.keys("\r");
    ASSERT_TRUE(create());
    EXPECT_EQ(s.last_message, "TOO MANY FILES");
    EXPECT_EQ(read_bytes(data::master_file_name), before);
}

TEST_F(CreateNewFileTest, SevenCharacterFaceValueGoesToTrap) {
    const std::string before = read_bytes(data::master_file_name);
    keys.line("N");
    // Seven digits are one more than the six places in front of the letter in a name such as
    // 000025A1.
    fields("BIG", "ONE", "1234567", "2000");
    keys.line("");  // PRESS ENTER of the trap
    open_master();
    EXPECT_EQ(run_trapped(maintenance::create_new_file), 5);
    EXPECT_EQ(read_bytes(data::master_file_name), before);
}

// Found only at the copy, the source's name would leave an appended description counting
// records that no file holds.
TEST_F(CreateNewFileTest, SourceWithBadFileNameRefusedBeforeAnythingIsWritten) {
    write_master({description(4, "CENT", "ODD", 3, "1851", "../X")});
    const std::string before = read_bytes(data::master_file_name);
    source("3");
    keys.line("");  // PRESS ENTER of the trap
    open_master();
    EXPECT_EQ(run_trapped(maintenance::create_new_file), 64);
    // The source's answers and the trap's Enter were the only keys queued. None left over shows
    // that the name was refused right after the source was chosen.
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(read_bytes(data::master_file_name), before);
}

TEST_F(CreateNewFileTest, LeftoverFileOfTheNewNameIsSteppedOver) {
    // Records on the disk that no description names are not written over.
    write_coins("000025A1", numbered_coins(3));
    const std::string leftover = read_bytes("000025A1");
    keys.line("N");
    fields();
    keys.line("Y");
    ASSERT_TRUE(create());
    EXPECT_EQ(read_bytes("000025A1"), leftover);
    // The name of the leftover is passed over for the next one, so its records stay as they were.
    EXPECT_EQ(read_master().back().file_name.view(), "000025A2");
    EXPECT_EQ(read_bytes("000025A2"), std::string("1932    ") + std::string(32, '\0'));
}

}  // namespace
}  // namespace quarvel::testing
