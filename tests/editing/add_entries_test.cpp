// The add screen: the last records listed, the six fields and their checks, the record
// written before the count that covers it, and the 1000-record limit.
#include "editing/add_entries.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "editing_fixture.h"
#include "shell/numbers.h"
#include "shell/texts.h"

namespace quarvel::testing {
namespace {

namespace text = shell::text;

// Drives the add screen with scripted keys and checks the screen, the message boxes and the bytes
// on disk. A test sets up a master file and a coin file, presses A in the browser and types fields
// in the order date, variety, grade, quantity, cost, value. A run normally stops when the keys run
// out, which leaves the screen as it was at that wait. A record reaches the disk after its sixth
// field, and then the count in the master file follows. An empty date or a question mark leaves
// the screen without storing the record being typed.
class AddEntriesTest : public EditingTest {
  protected:
    // A at the first wait of a `count`-record file, then `text` on the add screen.
    bool add(int count, const std::string& text) {
        // Rewrites both files, so repeated calls in one test start afresh and do not build on
        // earlier additions.
        coin_file(count);
        return edit("a" + text);
    }
    data::CoinRecord last_on_disk() const { return read_coins(std::string(coin_file_name)).back(); }
};

TEST_F(AddEntriesTest, ListsTheLastRecords) {
    struct Case {
        int count, first;
    };
    // The list starts at record count - 10, but not below 1: 12 records start at 2 and 40 start at
    // 30. At most 11 records are shown, so the last stands no lower than row 14 and the rows down
    // to 18 stay blank.
    for (Case c : {Case{5, 1}, Case{10, 1}, Case{11, 1}, Case{12, 2}, Case{40, 30}}) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(add(c.count, ""));
        for (int r = 4; r <= 18; ++r) {
            const int n = c.first + r - 4;
            EXPECT_EQ(date_at(r), n <= c.count ? year(n) : "    ") << "row " << r;
        }
        EXPECT_EQ(at(19, 5, 4), "DATE");
        EXPECT_EQ(at(19, 72, 5), "VALUE");
        EXPECT_EQ(at(23, 5, 14), "ENTER NEW ITEM");
        EXPECT_EQ(fg(23, 5), 15);
        // The width of the number changes with its digits, so the length to compare is taken from
        // the text itself.
        const std::string heading_count = shell::list_form(c.count) + "RECORDS";
        EXPECT_EQ(at(1, 61, static_cast<int>(heading_count.size())), heading_count);
    }
}

TEST_F(AddEntriesTest, FieldsAsStored) {
    struct Case {
        const char* name;
        std::string keys;  // the six fields, with the answers to any message box
        std::string_view message;
        data::CoinRecord stored;
    };
    // Cost is typed before value, but coin() takes value before cost, hence 2.25 ahead of 1.5 in
    // the first case. A refused entry needs one more Enter to close its message box before the
    // field is asked again: in "7\r\r12\r" the second Enter does that. Empty numbers become 0,
    // halves go to the even number (2.5 to 2, 3.5 to 4), and 1.2.3 is read up to its second point
    // without a message.
    const Case cases[] = {
        {"all given", fields("1950-D", "WHEAT", "63", "2", "1.5", "2.25"), "",
         coin("1950-D", "WHEAT", "63", 2, 2.25f, 1.5f)},
        {"empty fields", fields("1950"), "", coin("1950", "", "  ", 0, 0, 0)},
        {"grade 00 kept as zeros", fields("1950", "", "00"), "", coin("1950", "", "00", 0, 0, 0)},
        {"two letters", fields("1950", "", "AB"), "", coin("1950", "", "AB", 0, 0, 0)},
        {"grade of one character", "1950\r\r7\r\r12\r\r\r\r", text::two_characters,
         coin("1950", "", "12", 0, 0, 0)},
        {"quantity 2.5", fields("1950", "", "", "2.5"), "", coin("1950", "", "", 2, 0, 0)},
        {"quantity 3.5", fields("1950", "", "", "3.5"), "", coin("1950", "", "", 4, 0, 0)},
        {"quantity -1", "1950\r\r\r-1\r\r6\r\r\r", text::non_numeric,
         coin("1950", "", "", 6, 0, 0)},
        {"cost 1.2.3", fields("1950", "", "", "", "1.2.3"), "", coin("1950", "", "", 0, 0, 1.2f)},
        {"value x", "1950\r\r\r\r\rx\r\r4\r", text::non_numeric, coin("1950", "", "", 0, 4, 0)},
        {"a blank date", fields(" ", "BLANK"), "", coin(" ", "BLANK", "", 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session outlives the case, so an earlier message would otherwise show up in a case
        // that expects none.
        s.last_message.clear();
        ASSERT_TRUE(add(3, c.keys));
        EXPECT_EQ(s.last_message, c.message);
        ASSERT_EQ(read_coins(std::string(coin_file_name)).size(), 4u);
        EXPECT_EQ(last_on_disk(), c.stored);
        EXPECT_EQ(count_on_disk(), 4);
        // The next add screen lists the new record.
        EXPECT_EQ(at(1, 61, 10), " 4 RECORDS");
        // Four records are listed from record 1 on row 4, which puts the new one on row 7.
        EXPECT_EQ(at(7, 5, 8), c.stored.date.str());
    }
}

TEST_F(AddEntriesTest, TooLongDateRedrawsAndTooLongVarietyAsksAgain) {
    // Nine characters exceed the date's eight; the second Enter closes the message box.
    ASSERT_TRUE(add(3, "123456789\r\r"));
    EXPECT_EQ(s.last_message, text::too_long);
    EXPECT_EQ(at(21, 1, 80), std::string(80, ' '));
    EXPECT_EQ(at(23, 5, 14), "ENTER NEW ITEM");

    s.last_message.clear();
    ASSERT_TRUE(add(3, "1950\r" + std::string(21, 'V') + "\r\r"));
    EXPECT_EQ(s.last_message, text::too_long);
    EXPECT_EQ(at(21, 5, 4), "1950");  // the date stays: only the variety is asked again
    EXPECT_EQ(at(21, 17, 55), std::string(55, ' '));

    // Twenty characters are the most a variety takes. The refused attempt before it must leave no
    // record behind, so the file grows from 3 to 4.
    ASSERT_TRUE(
        add(3, "1950\r" + std::string(21, 'V') + "\r\r" + std::string(20, 'V') + "\r\r\r\r\r"));
    EXPECT_EQ(last_on_disk().variety.str(), std::string(20, 'V'));
    EXPECT_EQ(read_coins(std::string(coin_file_name)).size(), 4u);
}

TEST_F(AddEntriesTest, LeavingDropsTheRecordBeingTyped) {
    struct Case {
        const char* name;
        std::string keys;
    };
    for (const Case& c :
         {Case{"empty date", "\r"}, Case{"? as date", "?\r"}, Case{"? as grade", "1950\rX\r?\r"},
          Case{"? as value", "1950\rX\r12\r1\r2\r?\r"}}) {
        SCOPED_TRACE(c.name);
        coin_file(20);
        const std::string before = read_bytes(std::string(coin_file_name));
        // The first Enter moves on to the browser's second screen, so A is pressed at the end of
        // the file.
        ASSERT_TRUE(edit("\ra" + c.keys));
        EXPECT_EQ(read_bytes(std::string(coin_file_name)), before);
        EXPECT_EQ(count_on_disk(), 20);
        // Back in the browser from the resume record: 20 - 13.
        EXPECT_TRUE(at_end_wait());
        EXPECT_EQ(first_shown(), 7);
    }
}

TEST_F(AddEntriesTest, CountOnDiskFollowsEveryRecord) {
    for (int added = 1; added <= 3; ++added) {
        SCOPED_TRACE(added);
        std::string typed;
        // The new dates continue the numbered ones, from 1906 on, so the last date on disk shows
        // which record was written last.
        for (int k = 1; k <= added; ++k) typed += fields(year(5 + k), "ADDED", "10", "1");
        ASSERT_TRUE(add(5, typed));
        EXPECT_EQ(count_on_disk(), 5 + added);
        auto coins = read_coins(std::string(coin_file_name));
        ASSERT_EQ(coins.size(), static_cast<std::size_t>(5 + added));
        EXPECT_EQ(coins.back().date.trimmed(), year(5 + added));
        EXPECT_EQ(at(1, 61, 10), shell::list_form(5 + added) + "RECORDS");
    }
}

TEST_F(AddEntriesTest, CountNeverCoversARecordThatWasNotWritten) {
    // Fail each file-system call of an add in turn: whatever is left on disk, the count in
    // the master file covers only records that hold what was typed.
    for (long call = 1;; ++call) {
        SCOPED_TRACE(call);
        // A failed round may leave files open in the session, and the set-up is about to rewrite
        // them.
        s.close_all();
        coin_file(2);
        // Reset after the set-up, so that call 1 is the first one made by the edit itself.
        fs.reset_count();
        fs.fail_call(call, ENOSPC);
        choose_file();
        script("a" + fields("1950", "ADDED") + "\r\r");
        keys.line("");  // the error trap's PRESS ENTER, when it comes
        run_trapped(editing::edit_one_file);
        while (keys.pending() > 0) keys.poll(0);
        // Fewer calls than the armed number means the fault was never reached and the edit ran
        // undisturbed.
        const bool fired = fs.calls() >= call;
        fs.disarm();
        const int count = count_on_disk();
        auto coins = read_coins(std::string(coin_file_name));
        // A failure between the two writes may leave three records under a count of 2. The
        // reverse, a count of 3 over two records, must not occur.
        ASSERT_LE(count, static_cast<int>(coins.size()));
        if (count == 3) {
            EXPECT_EQ(coins[2].date.trimmed(), "1950");
        }
        if (!fired) {
            EXPECT_EQ(count, 3);
            // Guards against a loop that ends too early: at least three calls must have been made
            // to fail before the undisturbed round.
            EXPECT_GT(call, 3);
            break;
        }
    }
}

TEST_F(AddEntriesTest, TheThousandthRecordIsTheLast) {
    coin_file(999);
    choose_file();
    script("a" + fields("2000", "LAST"));
    ASSERT_TRUE(runs_out_of_keys(editing::edit_one_file));
    EXPECT_EQ(at(20, 10, 50), "FILE AT MAXIMUM SIZE OF 1000 RECORDS - PRESS ENTER");
    EXPECT_EQ(count_on_disk(), 1000);
    EXPECT_EQ(read_coins(std::string(coin_file_name)).size(), 1000u);

    coin_file(999);
    choose_file();
    script("a" + fields("2000", "LAST"));
    // Answers the full-file message. The edit then ends by itself and closes the coin file,
    // without going back to the browser.
    keys.line("");
    EXPECT_TRUE(run(editing::edit_one_file));
    EXPECT_FALSE(s.is_open(shell::Slot::coin));
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(last_on_disk().variety.trimmed(), "LAST");

    // A full file refuses at once and writes nothing; so does one that a copy or a merge
    // has taken past the limit.
    for (int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        coin_file(count);
        const std::string before = read_bytes(std::string(coin_file_name));
        choose_file();
        script("a");
        // This line answers the message's wait; it is not taken as a date, as the unchanged bytes
        // show.
        keys.line("1950");
        EXPECT_TRUE(run(editing::edit_one_file));
        EXPECT_FALSE(s.is_open(shell::Slot::coin));
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_EQ(read_bytes(std::string(coin_file_name)), before);
        EXPECT_EQ(count_on_disk(), count);
    }
}

TEST_F(AddEntriesTest, NumberTooLargeRaisesOverflowBeforeWriting) {
    // A quantity past 32767, and a cost too large for a single-precision real.
    for (const std::string& fields : {std::string("a1950\rX\r12\r40000\r"),
                                      "a1950\rX\r12\r1\r" + std::string(40, '9') + "\r"}) {
        s.close_all();
        coin_file(3);
        const std::string before = read_bytes(std::string(coin_file_name));
        // The overflow cuts the round short, so a fresh script keeps leftover keys out of the next
        // one. The new backend has to be given the screen again.
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        choose_file();
        script(fields);
        keys.line("");
        // The first round stops at the quantity. The second passes it and stops at the cost, where
        // forty nines, about 1E40, exceed the single-precision limit of about 3.4E38.
        EXPECT_EQ(run_trapped(editing::edit_one_file), 6);
        EXPECT_EQ(read_bytes(std::string(coin_file_name)), before);
        EXPECT_EQ(count_on_disk(), 3);
    }
}

}  // namespace
}  // namespace quarvel::testing
