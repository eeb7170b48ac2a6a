// Change coin data: the pointer and what row 20 shows under it, the six fields with their
// checks, terminating, the blank test and the record count, and the bytes left on disk.
#include "editing/change_coin_data.h"

#include <gtest/gtest.h>

#include "data/failure.h"
#include "editing_fixture.h"
#include "shell/texts.h"

namespace quarvel::testing {
namespace {

namespace text = shell::text;

// Drives the change screen from the browser: C shows the pointer, cursor keys move it, Enter picks
// the record and six fields are typed. An empty entry keeps the old field. The changed record is
// stored after the last field, and if its date is now blank and it was the last one counted, the
// count in the master file drops by one. The tests compare screen cells, message boxes and the
// files on disk. A run usually ends when the scripted keys run out, back at the browser's wait or
// in the middle of the entry.
class ChangeCoinDataTest : public EditingTest {
  protected:
    // Finds the row that carries the complete set of five marks and returns 0 if there is none. It
    // also checks while searching, so a second marked row or a leftover mark fails the calling
    // test.
    int pointer_row() const {
        int found = 0;
        for (int r = 4; r <= 18; ++r) {
            const bool marks = at(r, 3, 1) == ">" && at(r, 35, 1) == ">" && at(r, 44, 1) == ">" &&
                               at(r, 56, 1) == ">" && at(r, 78, 1) == "<";
            // The outermost columns are enough to notice a row whose marks were only partly drawn
            // or wiped.
            const bool any = at(r, 3, 1) != " " || at(r, 78, 1) != " ";
            if (marks) {
                EXPECT_EQ(found, 0) << "marks on two rows";
                found = r;
            } else {
                EXPECT_FALSE(any) << "stray mark on row " << r;
            }
        }
        // The five marks stand out (reverse video without colours), and nothing else does:
        // not the row between them, nor a row the pointer has left.
        for (int r = 1; r <= 25; ++r) {
            for (int col = 1; col <= 80; ++col) {
                const bool mark =
                    r == found && (col == 3 || col == 35 || col == 44 || col == 56 || col == 78);
                EXPECT_EQ(con.screen().cell(r, col).stand_out, mark)
                    << "row " << r << ", column " << col;
            }
        }
        return found;
    }
    // The chosen record after a change with `text` on record 1 of a 3-record file.
    data::CoinRecord change_first(const std::string& text) {
        // Three records fit on one screen, so C puts the pointer on record 1 and the following
        // Enter picks it; the text then starts at the date field.
        coin_file(3);
        EXPECT_TRUE(edit("c\r" + text));
        return read_coins(std::string(coin_file_name)).at(0);
    }
};

TEST_F(ChangeCoinDataTest, PointerWrapsAndRowTwentyShowsTheRecordUnderIt) {
    // Five records counted, eight on disk: rows past the count show what the file holds
    // there, and zero bytes (shown as blanks) past its end.
    struct Case {
        std::string keys;
        int row;
        std::string date;
    };
    const std::string u(1, up), d(1, down);
    // The pointer has 15 rows, 4 to 18, and going up from the top wraps to the bottom. Row r
    // stands for record r - 3 here: seven steps down reach row 11 and record 8, the last on disk,
    // while row 18 would be record 15 and shows blanks. Capital H and P act like up and down;
    // their small letters, the left key and x leave the pointer where it is.
    const Case cases[] = {
        {"", 4, "1901"},
        {u, 18, "    "},
        {d, 5, "1902"},
        {u + d, 4, "1901"},
        {"H", 18, "    "},
        {"P", 5, "1902"},
        {"HH", 17, "    "},
        {d + d + d + d + d + d + d, 11, "1908"},
        {d + d + d + d + d, 9, "1906"},
        {"h", 4, "1901"},
        {"p", 4, "1901"},
        {std::string(1, left) + "x", 4, "1901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys: " + c.keys);
        coin_file(5, 8);
        ASSERT_TRUE(edit("c" + c.keys));
        EXPECT_EQ(pointer_row(), c.row);
        EXPECT_EQ(date_at(20), c.date);
        EXPECT_EQ(at(21, 30, 14), " ? = MAIN MENU");
        EXPECT_EQ(at(23, 5, 57), "MOVE POINTER TO THE ITEM TO BE CHANGED - THEN PRESS ENTER");
        EXPECT_EQ(fg(23, 5), 15);
    }
}

TEST_F(ChangeCoinDataTest, QuestionMarkInPointerModeLeaves) {
    coin_file(16);
    choose_file();
    // With 16 records the first Enter turns to the second screen. A question mark while the
    // pointer is shown ends the whole edit and closes the file, whereas one typed in a field goes
    // back to the browser.
    script("\rc" + std::string(1, down) + "?");
    EXPECT_TRUE(run(editing::edit_one_file));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ChangeCoinDataTest, ChangeBeyondTheCountIsStoredThereAndNotCounted) {
    coin_file(5);
    // Six steps down from row 4 lead to record 7, two past the counted five.
    ASSERT_TRUE(edit("c" + std::string(6, down) + "\r" + fields("1999", "BEYOND")));
    auto coins = read_coins(std::string(coin_file_name));
    ASSERT_EQ(coins.size(), 7u);
    EXPECT_EQ(coins[6].date.str(), "1999    ");
    EXPECT_EQ(coins[6].variety.trimmed(), "BEYOND");
    // Writing record 7 of a five-record file leaves a gap, and record 6 reads as zero bytes.
    EXPECT_EQ(coins[5], data::CoinRecord::zero());
    EXPECT_EQ(count_on_disk(), 5);
    EXPECT_EQ(first_shown(), 1);
    EXPECT_TRUE(at_end_wait());
}

// Just the last counted record can shrink the count, since a blank one further up still has
// records after it. Blank is judged by how the date begins, so " 1909" counts as blank.
TEST_F(ChangeCoinDataTest, BlankTestShrinksTheCountOnlyForTheLastRecord) {
    struct Case {
        const char* name;
        int record;  // of a 20-record file, changed at the end wait (screen 16-20)
        std::string date;
        int count;
    };
    for (const Case& c :
         {Case{"last record, one blank", 20, " ", 19},
          Case{"last record, blank then 1909", 20, " 1909", 19}, Case{"last but one", 19, " ", 20},
          Case{"last record, dated", 20, "2000", 20}}) {
        SCOPED_TRACE(c.name);
        coin_file(20);
        // Enter brings up records 16 to 20 with 16 on row 4, so record n is n - 16 steps down:
        // four for record 20.
        ASSERT_TRUE(edit("\rc" + std::string(static_cast<std::size_t>(c.record - 16), down) + "\r" +
                         fields(c.date)));
        EXPECT_EQ(count_on_disk(), c.count);
        EXPECT_EQ(at(1, 61, 11), (c.count == 19 ? " 19 " : " 20 ") + std::string("RECORDS"));
        // The typed date is stored even when the record drops out of the count; the file is not
        // cut.
        EXPECT_EQ(read_coins(std::string(coin_file_name)).at(c.record - 1).date.str(),
                  data::FixedText<8>(c.date).str());
        // The redraw shows the file's last records: 6-19 after the file shrank, else 6-20.
        EXPECT_TRUE(at_end_wait());
        EXPECT_EQ(first_shown(), 6);
        EXPECT_EQ(date_at(4), "1906");
        // With record 6 on row 4, the last counted record stands on row count - 2: row 17 for 19,
        // row 18 for 20. It shows the typed date if it is the changed record, otherwise its
        // numbered year, such as 1919 after the count fell to 19.
        EXPECT_EQ(at(4 + c.count - 6, 5, 4),
                  c.record == c.count ? c.date.substr(0, 4) : year(c.count))
            << "last line";
        EXPECT_EQ(date_at(4 + c.count - 5), "    ");
    }
}

TEST_F(ChangeCoinDataTest, BlankingTheOnlyRecordThenAddingOne) {
    coin_file(1);
    ASSERT_TRUE(edit("c\r" + fields(" ")));
    EXPECT_EQ(count_on_disk(), 0);
    EXPECT_EQ(at(1, 61, 10), " 0 RECORDS");
    EXPECT_TRUE(at_end_wait());
    EXPECT_EQ(first_shown(), 1);
    EXPECT_EQ(at(4, 17, 9), "VARIETY 1");  // record 1, now blank, is still drawn
    EXPECT_EQ(date_at(4), "    ");

    coin_file(1);
    // The count is 0 after the blanking, so the added record goes into place 1 over the blank one,
    // and the file stays one record long. The last Enter is an empty date that leaves the add
    // screen.
    ASSERT_TRUE(
        edit("c\r" + fields(" ") + "a" + fields("1950", "NEW", "12", "1", "2", "3") + "\r"));
    EXPECT_EQ(count_on_disk(), 1);
    auto coins = read_coins(std::string(coin_file_name));
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0].date.trimmed(), "1950");
    EXPECT_EQ(date_at(4), "1950");
}

// Stricter than the add screen, which accepts letters: a grade here needs two characters, must be
// numeric and may be at most 70. 00 clears the field to two spaces, where the add screen keeps the
// zeros. An empty entry keeps the 12 already stored.
TEST_F(ChangeCoinDataTest, GradeChecks) {
    struct Case {
        std::string entry;
        std::string_view message;  // the last message box, none when accepted
        std::string stored;
    };
    for (const Case& c :
         {Case{"7", text::two_characters, "05"}, Case{"A1", text::non_numeric, "05"},
          Case{"71", text::too_high, "05"}, Case{"70", "", "70"}, Case{"00", "", "  "},
          Case{"5.", "", "5."}, Case{"", "", "12"}}) {
        SCOPED_TRACE("grade " + c.entry);
        s.last_message.clear();
        // A refused grade is asked again: 05 then.
        std::string grades = c.entry + "\r" + (c.message.empty() ? "" : "\r05\r");
        // Two Enters keep date and variety ahead of the grade; three keep quantity, cost and value
        // after it.
        data::CoinRecord r = change_first("\r\r" + grades + "\r\r\r");
        EXPECT_EQ(s.last_message, c.message);
        EXPECT_EQ(r.grade.str(), c.stored);
    }
}

// A fraction of exactly one half goes to the even number: 2.5 gives 2, 3.5 gives 4. Reading stops
// at a second point, so 1.2.3 is 1.2 and becomes 1. A sign or an exponent is refused, and the 9
// typed next is stored instead.
TEST_F(ChangeCoinDataTest, QuantityEntries) {
    struct Case {
        std::string entry;
        std::string_view message;
        int stored;
    };
    for (const Case& c :
         {Case{"2.5", "", 2}, Case{"3.5", "", 4}, Case{"-1", text::non_numeric, 9},
          Case{"1E3", text::non_numeric, 9}, Case{"1.2.3", "", 1}, Case{"", "", 1}}) {
        SCOPED_TRACE("quantity " + c.entry);
        s.last_message.clear();
        std::string quantity = c.entry + "\r" + (c.message.empty() ? "" : "\r9\r");
        data::CoinRecord r = change_first("\r\r\r" + quantity + "\r\r");
        EXPECT_EQ(s.last_message, c.message);
        EXPECT_EQ(r.quantity, c.stored);
    }
}

TEST_F(ChangeCoinDataTest, KeptCostAndValueComeBackAtSevenDigits) {
    struct Case {
        float held, kept;
    };
    for (Case c : {Case{1234.5678f, 1234.568f}, Case{25000000.0f, 25000000.0f},
                   Case{0.005f, 0.005f}, Case{-12.5f, -12.5f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.held);
        write_master(
            {description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", std::string(coin_file_name))});
        write_coins(std::string(coin_file_name), {coin("1901", "V", "12", 1, c.held, c.held)});
        open_master();
        // Six empty lines keep the six fields, yet the record is written again.
        ASSERT_TRUE(edit("c\r" + fields("")));
        auto r = read_coins(std::string(coin_file_name)).at(0);
        EXPECT_EQ(r.cost, c.kept);
        EXPECT_EQ(r.value, c.kept);
    }
}

TEST_F(ChangeCoinDataTest, TerminatingOrFailingWritesNothing) {
    struct Case {
        const char* name;
        std::string keys;
        int error;
    };
    for (const Case& c :
         {Case{"? in the value field", "c\r1999\rX\r10\r5\r7\r?\r", 0},
          Case{"? in the date field", "c\r?\r", 0},
          Case{"quantity 40000", "c\r1999\rX\r10\r40000\r", data::error::overflow}}) {
        SCOPED_TRACE(c.name);
        coin_file(3);
        const std::string before = read_bytes(std::string(coin_file_name));
        // The master file is compared as well, because it holds the count that a change can lower.
        const std::string master_before = read_bytes(data::master_file_name);
        choose_file();
        script(c.keys);
        // An overflow goes to the error trap, which needs an Enter of its own and ends the edit. A
        // question mark just drops the typed fields and returns to the browser, where the run
        // stops for want of keys.
        if (c.error != 0) {
            keys.line("");  // PRESS ENTER of the error trap
            EXPECT_EQ(run_trapped(editing::edit_one_file), c.error);
            EXPECT_EQ(keys.pending(), 0u);
        } else {
            ASSERT_TRUE(runs_out_of_keys(editing::edit_one_file));
            EXPECT_TRUE(at_end_wait());
            EXPECT_EQ(date_at(4), "1901");
        }
        EXPECT_EQ(read_bytes(std::string(coin_file_name)), before);
        EXPECT_EQ(read_bytes(data::master_file_name), master_before);
    }
}

TEST_F(ChangeCoinDataTest, ChangeEntryScreen) {
    coin_file(3);
    // The keys end at the variety question, so the old record is on row 20 and the new date alone
    // below it on row 21.
    ASSERT_TRUE(edit("c\r1999\r"));
    EXPECT_EQ(at(22, 5, 22), " ? = TERMINATE CHANGE ");
    EXPECT_EQ(fg(22, 6), 11);
    EXPECT_EQ(at(23, 5, 58), "ENTER NEW DATA - PRESS ENTER FOR DATA THAT DOES NOT CHANGE");
    EXPECT_EQ(at(19, 5, 4), "DATE");
    EXPECT_EQ(fg(19, 5), 14);
    EXPECT_EQ(date_at(20), "1901");
    EXPECT_EQ(fg(20, 5), 15);
    EXPECT_EQ(at(21, 5, 4), "1999");
    EXPECT_EQ(at(22, 30, 34), std::string(text::hint_space) + " ");
    // The grade hint's blanks cover the end of the longer one before it.
    coin_file(3);
    ASSERT_TRUE(edit("c\r1999\r\r"));
    // The text must fill the same 34 columns as the variety's hint did; this hint is five
    // characters shorter, hence six blanks where that one had one.
    EXPECT_EQ(at(22, 30, 34), std::string(text::hint_00) + "      ");
    EXPECT_EQ(at(21, 17, 9), "VARIETY 1");  // a kept field is shown again
}

}  // namespace
}  // namespace quarvel::testing
