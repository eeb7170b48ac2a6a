// Sort one file: the choice screen and its keys, the three orders, blank records dropped,
// records written back byte for byte, the size limit, and a failing disk at every step.
#include "maintenance/sort_one_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "console/keys.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Runs maintenance::sort_one_file on queued keystrokes, then checks the screen, the coin file and
// the record count kept in the master. given() lays down the files, choose() queues the selection
// and the order key, and sort() opens the master, queues those keys and runs the function; tests
// that need extra keys take these steps themselves. The files must be in place before the master
// is opened, and the keys queued before the run starts. bytes_of() joins encoded records, so a
// test can compare a whole file byte for byte.
std::string bytes_of(const std::vector<data::CoinRecord>& records) {
    std::string out;
    for (const auto& r : records) {
        auto b = r.encode();
        out.append(b.begin(), b.end());
    }
    return out;
}

class SortOneFileTest : public SessionTest {
  protected:
    // The file to sort is item 1 of face value 1; a second description must stay as it is.
    void given(const std::vector<data::CoinRecord>& records, int count = -1) {
        // A negative count means "as many as there are records". A test passes its own count to
        // make the master disagree with the coin file, for example 2 over a file of four records.
        write_master({description(count < 0 ? static_cast<int>(records.size()) : count, "CENT",
                                  "LINCOLN", 1, "1909", "000001A1"),
                      description(2, "NICKEL", "BUFFALO", 5, "1913", "000005A1")});
        write_coins("000001A1", records);
    }
    // Face value and item are queued as lines, the order as a bare key: the choice screen acts on
    // one key without waiting for Enter.
    void choose(std::string_view key) {
        keys.line("1");
        keys.line("1");
        keys.keys(key);
    }
    // No key is queued here for a message box, so a test that expects one queues its own "\r" and
    // calls run() itself.
    bool sort(std::string_view key) {
        open_master();
        choose(key);
        return run(maintenance::sort_one_file);
    }
    std::vector<std::string> dates() const {
        std::vector<std::string> out;
        for (const auto& r : read_coins("000001A1")) out.push_back(r.date.trimmed());
        return out;
    }
    // Index 0 is the description given() writes for 000001A1, so this is the count the sort has to
    // keep in step with that file.
    int stored_count() const { return read_master()[0].record_count; }
};

TEST_F(SortOneFileTest, ChoiceScreen) {
    given(numbered_coins(2));
    const std::string before = read_bytes("000001A1");
    // "?" leaves at once, so the choice screen stays to be looked at.
    ASSERT_TRUE(sort("?"));
    EXPECT_EQ(read_bytes("000001A1"), before);
    EXPECT_EQ(at(6, 20, 14), "SORT FILE BY -");
    // Columns count from 1 and the choice text starts at 20 with a blank, so column 21 is the
    // choice letter and 22 the letter after it. The checks below find colour 15 on the "V" at (10,
    // 21) and colour 0 on the "a" of "Date" at (8, 22), both rows sharing background 3.
    EXPECT_EQ(fg(6, 20), 10);
    EXPECT_EQ(at(8, 20, 15), " Date, Variety ");
    EXPECT_EQ(at(10, 20, 15), " Variety, Date ");
    EXPECT_EQ(at(12, 20, 15), " Type Set      ");
    EXPECT_EQ(fg(8, 22), 0);
    EXPECT_EQ(bg(8, 22), 3);
    EXPECT_EQ(fg(10, 21), 15);
    EXPECT_EQ(bg(12, 21), 3);
    EXPECT_EQ(at(15, 30, 16), "YOUR SELECTION ?");
    EXPECT_EQ(fg(15, 30), 11);
    // The prompt is 16 characters from column 30, so column 45 is its question mark, which has a
    // colour of its own.
    EXPECT_EQ(fg(15, 45), 15);
}

TEST_F(SortOneFileTest, DateVarietyOrderAndGapShown) {
    // Two records share 1909, so the date alone cannot settle the order: PLAIN must come before
    // VDB by variety, and 1910 goes last although it was first in the file.
    given({coin("1910", "S", "60", 1, 2, 1), coin("1909", "VDB", "40", 1, 9, 8),
           coin("1909", "PLAIN", "40", 1, 3, 2)});
    ASSERT_TRUE(sort("D"));
    auto got = read_coins("000001A1");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].variety.trimmed(), "PLAIN");
    EXPECT_EQ(got[1].variety.trimmed(), "VDB");
    EXPECT_EQ(got[2].date.trimmed(), "1910");
    EXPECT_EQ(at(13, 20, 18), "SORTING RECORDS - ");
    // Only the last gap is still on the screen after the run, and a gap sort ends with 1.
    EXPECT_EQ(at(13, 40, 3), " 1 ");
    EXPECT_EQ(stored_count(), 3);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_FALSE(exists("COINSORT.NEW"));
}

TEST_F(SortOneFileTest, VarietyAndTypeSetOrders) {
    // The two varieties agree in "MORGA" and differ later. By whole variety "MORGAN" comes before
    // "MORGAN O", which leaves 1880 first; by type set the first five characters tie and 1879
    // moves ahead.
    const std::vector<data::CoinRecord> morgans{coin("1880", "MORGAN", "", 1, 1, 1),
                                                coin("1879", "MORGAN O", "", 1, 1, 1)};
    given(morgans);
    ASSERT_TRUE(sort("V"));
    EXPECT_EQ(dates(), (std::vector<std::string>{"1880", "1879"}));
    // The second run opens the master again, so whatever the first left open is closed before
    // given() replaces the files.
    s.close_all();
    given(morgans);
    // Same first five characters: the date decides, whatever the rest of the variety.
    ASSERT_TRUE(sort("T"));
    EXPECT_EQ(dates(), (std::vector<std::string>{"1879", "1880"}));
}

// Each case gives two records in the wrong order for its key; the field named decides.
TEST_F(SortOneFileTest, KeyFieldsDecideInTheirOrder) {
    struct Case {
        const char* what;
        char choice;
        data::CoinRecord later, earlier;
    };
    // In the cases that set one field against another, the lower field points the other way, so a
    // key built in the wrong order would leave the pair as it was. In "grade before quantity" the
    // record with grade 40 must come first although its quantity is 9 against 1.
    const Case cases[] = {
        {"D: date before variety", 'D', coin("1910", "A", "", 1, 1, 1),
         coin("1909", "B", "", 1, 1, 1)},
        {"V: variety before date", 'V', coin("1909", "B", "", 1, 1, 1),
         coin("1910", "A", "", 1, 1, 1)},
        {"T: date before variety 6-20", 'T', coin("1910", "MORGAN A", "", 1, 1, 1),
         coin("1909", "MORGAN B", "", 1, 1, 1)},
        {"T: variety 6-20 at one date", 'T', coin("1909", "MORGAN S", "", 1, 1, 1),
         coin("1909", "MORGAN O", "", 1, 1, 1)},
        {"T: variety 1-5 before date", 'T', coin("1800", "PEACE", "", 1, 1, 1),
         coin("1900", "MORGA", "", 1, 1, 1)},
        {"grade before quantity", 'D', coin("1909", "A", "60", 1, 1, 1),
         coin("1909", "A", "40", 9, 1, 1)},
        {"quantity before value", 'V', coin("1909", "A", "60", 2, 1, 1),
         coin("1909", "A", "60", 1, 9, 1)},
        {"value before cost", 'T', coin("1909", "A", "60", 1, 2, 1),
         coin("1909", "A", "60", 1, 1, 9)},
        {"cost last", 'D', coin("1909", "A", "60", 1, 1, 2), coin("1909", "A", "60", 1, 1, 1)},
        // The sign position of a number text: a blank orders before "-".
        {"blank sign before minus", 'D', coin("1909", "A", "60", -1, 1, 1),
         coin("1909", "A", "60", 1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.close_all();
        given({c.later, c.earlier});
        ASSERT_TRUE(sort(std::string(1, c.choice)));
        // Whole records are compared, not just the deciding field, so a sort that moved keys
        // without their records would fail.
        EXPECT_EQ(read_coins("000001A1"), (std::vector<data::CoinRecord>{c.earlier, c.later}));
    }
}

TEST_F(SortOneFileTest, NumbersOrderAsText) {
    // As numbers 5 comes before 10, but the keys compare as text and "1" is lower than "5", so the
    // quantity 10 must end up first.
    given({coin("1909", "X", "60", 5, 1, 1), coin("1909", "X", "60", 10, 1, 1)});
    ASSERT_TRUE(sort("D"));
    auto got = read_coins("000001A1");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].quantity, 10);
    EXPECT_EQ(got[1].quantity, 5);
}

TEST_F(SortOneFileTest, GapOnScreenForEachSize) {
    // Sizes 0 and 1 have nothing to compare and show no gap; from 2 upwards the last gap shown is
    // 1.
    for (int n : {0, 1, 2, 3, 4, 16, 20}) {
        SCOPED_TRACE(n);
        s.close_all();
        // Without this, a " 1 " left on row 13 by size 2 could satisfy the same check for the
        // larger sizes.
        con.clear();
        auto records = numbered_coins(n);
        std::reverse(records.begin(), records.end());
        given(records);
        ASSERT_TRUE(sort("D"));
        EXPECT_EQ(at(13, 40, 3), n < 2 ? "   " : " 1 ");
        auto got = dates();
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        EXPECT_EQ(got.size(), static_cast<std::size_t>(n));
    }
}

// Values whose number text is long, or has more digits than a key shows, come back as
// they were, and so do bytes that a rebuilt record would not keep.
TEST_F(SortOneFileTest, RecordsWrittenBackByteForByte) {
    std::vector<data::CoinRecord> records{coin("1903", "A", "60", 1, 1234.5f, 1),
                                          coin("1902", "B", "60", 2, 1234567.0f, 2),
                                          coin("1901", "C", "60", 3, 12345.67f, 1234.567f),
                                          coin("1900", "D", "7", -4, 1.2345678f, 0)};
    std::string raw = bytes_of(records);
    // Records are 40 bytes, so this is byte 20 of the fourth record. The change is made in the raw
    // bytes and stored with write_bytes(), since going through CoinRecord again might not keep it.
    raw[40 * 3 + 20] = '\0';  // a zero byte inside the last record's variety
    write_master({description(4, "CENT", "LINCOLN", 1, "1909", "000001A1")});
    write_bytes("000001A1", raw);
    ASSERT_TRUE(sort("D"));
    const std::string now = read_bytes("000001A1");
    ASSERT_EQ(now.size(), raw.size());
    // The dates run down from 1903 to 1900, so the sorted file is the old one in reverse: output
    // record i must equal input record 3 - i. The altered record moves from offset 120 to offset
    // 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(now.substr(static_cast<std::size_t>(i) * 40, 40),
                  raw.substr(static_cast<std::size_t>(3 - i) * 40, 40))
            << "record " << i + 1;
    }
}

// 1.0000001 and 1.0 have the same number text, so their keys are equal though their bytes
// differ: the two are not exchanged.
TEST_F(SortOneFileTest, EqualTextKeysKeepTheirOrder) {
    const std::vector<data::CoinRecord> records{coin("1901", "A", "60", 1, 1.0000001f, 1),
                                                coin("1901", "A", "60", 1, 1.0f, 1)};
    // Guards the test itself: if both values encoded to the same bytes, the final comparison would
    // hold even after an exchange.
    ASSERT_NE(records[0].encode(), records[1].encode());
    write_master({description(2, "CENT", "LINCOLN", 1, "1909", "000001A1")});
    write_coins("000001A1", records);
    ASSERT_TRUE(sort("D"));
    EXPECT_EQ(read_bytes("000001A1"), bytes_of(records));
}

TEST_F(SortOneFileTest, BlankRecordsDroppedAndCountStored) {
    // A record is dropped for how its date begins, not for being empty: " 1909" goes although its
    // other fields are filled, and so does the zero record. Two of the four remain, which gives 2
    // * 40 = 80 bytes.
    given({coin("1910", "X", "", 1, 1, 1), coin(" 1909", "BLANKED", "", 1, 1, 1),
           coin("1909", "X", "", 1, 1, 1), data::CoinRecord::zero()});
    ASSERT_TRUE(sort("D"));
    EXPECT_EQ(dates(), (std::vector<std::string>{"1909", "1910"}));
    EXPECT_EQ(read_bytes("000001A1").size(), 80u);
    EXPECT_EQ(stored_count(), 2);
    EXPECT_EQ(read_master()[1], description(2, "NICKEL", "BUFFALO", 5, "1913", "000005A1"));
    EXPECT_EQ(at(15, 25, 19), "BLANK RECORDS FOUND");
    EXPECT_EQ(fg(15, 25), 15);
}

TEST_F(SortOneFileTest, AllBlankFileWrittenEmpty) {
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // "\x01" would run on into 1909. This record is dropped for its leading control character,
    // although a year follows.
    given({coin(" ", "", "", 1, 1, 1), coin("\x01"
                                            "1909",
                                            "", "", 1, 1, 1)});
    ASSERT_TRUE(sort("V"));
    EXPECT_EQ(read_bytes("000001A1"), "");
    EXPECT_EQ(stored_count(), 0);
    EXPECT_EQ(at(15, 25, 19), "BLANK RECORDS FOUND");
}

TEST_F(SortOneFileTest, RecordsPastTheCountAreGone) {
    // The count of 2 hides the last two records. The 1800 one would sort to the front if it were
    // read, and the blank one would raise the message that must be absent from row 15.
    given({coin("1910", "X", "", 1, 1, 1), coin("1909", "X", "", 1, 1, 1),
           coin(" ", "LEFT BEHIND", "", 1, 1, 1), coin("1800", "ALSO PAST", "", 1, 1, 1)},
          2);
    ASSERT_TRUE(sort("D"));
    EXPECT_EQ(dates(), (std::vector<std::string>{"1909", "1910"}));
    EXPECT_EQ(stored_count(), 2);
    EXPECT_EQ(at(15, 25, 19), "                   ");
}

TEST_F(SortOneFileTest, ZeroRecordsGiveAnEmptyFile) {
    // The count decides even when the file holds a record: with 0 the sort reads nothing and still
    // rewrites the file, so the record past the count disappears.
    given({coin("1910", "PAST THE COUNT", "", 1, 1, 1)}, 0);
    ASSERT_TRUE(sort("D"));
    EXPECT_EQ(read_bytes("000001A1"), "");
    EXPECT_EQ(stored_count(), 0);
}

TEST_F(SortOneFileTest, LowerCaseChoiceAndBadKeys) {
    given({coin("1910", "X", "", 1, 1, 1), coin("1909", "X", "", 1, 1, 1)});
    const std::string before = read_bytes("000001A1");
    open_master();
    keys.line("1");
    keys.line("1");
    // A refused key brings up a message box and then the whole selection again, not just the
    // choice screen. That is why two more lines follow each "\r", until "?" at the face value ends
    // the run.
    keys.extended(console::key::scan_up);
    keys.keys("\r");  // the message box
    keys.line("1");   // the selection again
    keys.line("1");
    keys.keys("x");
    keys.keys("\r");
    keys.line("?");  // leaves at the face value
    ASSERT_TRUE(run(maintenance::sort_one_file));
    EXPECT_EQ(s.last_message, "ENTRY MUST BE D, V, OR T");
    EXPECT_EQ(keys.beeps(), 2);
    EXPECT_EQ(read_bytes("000001A1"), before);
    // An empty queue shows that the prompts came in the order the keys were laid out for; a
    // different path would leave keys over or ask for more.
    EXPECT_EQ(keys.pending(), 0u);

    ASSERT_TRUE(sort("d"));
    EXPECT_EQ(dates(), (std::vector<std::string>{"1909", "1910"}));
}

TEST_F(SortOneFileTest, QuestionMarkAtChoiceWritesNothing) {
    // The blank record is there on purpose: leaving at the choice must not even drop blanks, so
    // the count stays 2.
    given({coin("1910", "X", "", 1, 1, 1), coin(" ", "X", "", 1, 1, 1)});
    const std::string before = read_bytes("000001A1");
    ASSERT_TRUE(sort("?"));
    EXPECT_EQ(read_bytes("000001A1"), before);
    EXPECT_EQ(stored_count(), 2);
}

TEST_F(SortOneFileTest, MoreThan1000KeptRefusedBeforeWriting) {
    auto many = numbered_coins(1001);
    // The zero record does not count towards the limit, so 1001 are kept, one too many. The
    // refusal must also leave that blank in the file and the stored count at 1002.
    many.push_back(data::CoinRecord::zero());
    given(many);
    const std::string before = read_bytes("000001A1");
    open_master();
    choose("D");
    keys.keys("\r");
    ASSERT_TRUE(run(maintenance::sort_one_file));
    EXPECT_EQ(s.last_message, "OVER 1000 RECORDS - FILE NOT SORTED");
    EXPECT_EQ(read_bytes("000001A1"), before);
    EXPECT_EQ(stored_count(), 1002);
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
}

TEST_F(SortOneFileTest, ThousandKeptAmongBlanksIsSorted) {
    auto many = numbered_coins(1000);
    std::reverse(many.begin(), many.end());
    // The file now holds 1001 records but only 1000 to keep, which shows that the limit applies
    // after blanks are dropped.
    many.insert(many.begin() + 10, data::CoinRecord::zero());
    given(many);
    ASSERT_TRUE(sort("D"));
    auto got = dates();
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(stored_count(), 1000);
}

// Every file-system call the sort reaches fails in turn with a full disk. What the program
// then sees (records 1 to the stored count, zero bytes past the end) is the old file
// exactly, or the sorted records followed only by blank zero records; the count never
// covers more records than the file holds; and the trap reported 61.
TEST_F(SortOneFileTest, FullDiskAtEveryCallLeavesOldOrNewRecords) {
    const std::vector<data::CoinRecord> old{coin("1910", "X", "60", 1, 12345.67f, 1),
                                            coin(" ", "BLANKED", "", 1, 1, 1),
                                            coin("1909", "X", "60", 2, 1.5f, 1)};
    const std::string old_bytes = bytes_of(old);
    const std::string new_bytes = bytes_of({old[2], old[0]});
    bool saw_old = false, saw_new = false;
    // Each round restores the old files and fails one call later than the round before. The loop
    // ends at the first n the sort never reaches, where the run has to succeed.
    for (long n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        s.close_all();
        given(old);
        std::filesystem::remove(dir / "COINSORT.NEW");
        open_master();
        choose("D");
        keys.line("");  // PRESS ENTER of the trap
        // The count starts after open_master(), so n refers to calls made by the sort and not by
        // the setup.
        fs.reset_count();
        fs.fail_call(n, ENOSPC);
        const int number = run_trapped(maintenance::sort_one_file);
        fs.disarm();
        while (keys.pending() > 0) con.read_key(0);  // keys a failed selection left unread
        const bool reached = fs.calls() >= n;
        const std::string now = read_bytes("000001A1");
        const int count = stored_count();
        if (number == 0) {
            // Success is accepted only if the armed call was never made; otherwise an error was
            // swallowed.
            ASSERT_FALSE(reached) << "the call failed but the sort reported success";
            EXPECT_EQ(now, new_bytes);
            EXPECT_EQ(count, 2);
            break;
        }
        EXPECT_EQ(number, 61);
        EXPECT_EQ(at(12, 12, 39), "AN UNSPECIFIED ERROR HAS OCCURED. # 61 ");
        EXPECT_FALSE(exists("COINSORT.NEW"));
        // Resizing below pads with zero bytes, which would hide a count larger than the file, so
        // that is checked first.
        EXPECT_LE(static_cast<std::size_t>(count) * 40, now.size());
        std::string seen =
            now.substr(0, std::min(now.size(), static_cast<std::size_t>(count) * 40));
        seen.resize(static_cast<std::size_t>(count) * 40, '\0');
        const bool is_old = count == 3 && now == old_bytes;
        // Between writing the records and storing the count, the master can still say 3. Then 120
        // bytes are visible: the first 80 must be the two sorted records and the last 40 all zero.
        // With the count at 2 nothing lies past byte 80 and the search finds nothing.
        const bool is_new = seen.substr(0, new_bytes.size()) == new_bytes &&
                            seen.find_first_not_of('\0', new_bytes.size()) == std::string::npos;
        EXPECT_TRUE(is_old || is_new) << "count " << count << ", " << now.size() << " bytes";
        saw_old |= is_old;
        saw_new |= is_new;
        ASSERT_LT(n, 100) << "the sort never finished";
    }
    // Both outcomes must turn up over the rounds, which shows that calls failed before the new
    // records took effect as well as after.
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
}

}  // namespace
}  // namespace quarvel::testing
