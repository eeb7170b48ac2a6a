// Copying and merging records into a new file, the fields a record may hold, and a new
// file's name and description, without a screen.
#include "collection/copy_records.h"

#include <gtest/gtest.h>

#include "collection/new_files.h"
#include "collection/record_fields.h"
#include "data/failure.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

using collection::MergeRefusal;

// The limit of 1000 holds for the sum of both counts and is inclusive: 500 + 500 passes, 500 + 501
// is refused. A negative count must be tested before the sum, because 1200 + -300 = 900 would
// otherwise slip under the limit.
TEST(MergeRefusal, CountsBelow0AndPast1000) {
    struct Case {
        int first, second;
        MergeRefusal refusal;
    };
    for (Case c :
         {Case{5, 7, MergeRefusal::none}, Case{0, 0, MergeRefusal::none},
          Case{-1, 7, MergeRefusal::count_below_0}, Case{5, -1, MergeRefusal::count_below_0},
          Case{-3, -3, MergeRefusal::count_below_0}, Case{500, 500, MergeRefusal::none},
          Case{1000, 0, MergeRefusal::none}, Case{500, 501, MergeRefusal::too_many_records},
          Case{0, 1001, MergeRefusal::too_many_records},
          // A count past 1000 with a negative one is still a damaged count.
          Case{1200, -300, MergeRefusal::count_below_0}}) {
        EXPECT_EQ(collection::merge_refusal(description(c.first, "A", "", 1, "", "000001A1"),
                                            description(c.second, "B", "", 1, "", "000001A2")),
                  c.refusal)
            << c.first << " + " << c.second;
    }
}

// Date and variety take any length from empty up to their width, so 8 and 20 characters fit and
// one more does not. The grade is stricter: empty or exactly two characters, so "6" is refused
// although it is shorter than the width.
TEST(RecordFields, WidthsAndTheGrade) {
    using collection::RecordField;
    struct Case {
        RecordField field;
        const char* entry;
        bool fits;
    };
    for (Case c : {Case{RecordField::date, "", true}, Case{RecordField::date, "12345678", true},
                   Case{RecordField::date, "123456789", false},
                   Case{RecordField::variety, "12345678901234567890", true},
                   Case{RecordField::variety, "123456789012345678901", false},
                   Case{RecordField::grade, "", true}, Case{RecordField::grade, "65", true},
                   Case{RecordField::grade, "XF", true}, Case{RecordField::grade, "6", false},
                   Case{RecordField::grade, "065", false}}) {
        EXPECT_EQ(collection::fits(c.field, c.entry), c.fits) << c.entry;
    }
    EXPECT_EQ(collection::width_of(RecordField::date), 8u);
    EXPECT_EQ(collection::width_of(RecordField::variety), 20u);
    EXPECT_EQ(collection::width_of(RecordField::grade), 2u);
}

class CopyTest : public SessionTest {};

// Both ends of the range count from 1 and are included: 2 to 3 picks source[1] and source[2],
// which become records 1 and 2 of the target.
TEST_F(CopyTest, RangeRenumberedWithOrWithoutHoldings) {
    const std::vector<data::CoinRecord> source = {
        coin("1901", "A", "01", 1, 1.5f, 1), coin("1902", "B", "12", 2, 2.5f, 2),
        coin("1903", "C", "65", 3, 3.5f, 3), coin("1904", "D", "70", 4, 4.5f, 4)};
    for (bool holdings : {true, false}) {
        // Both files are written anew in each round, so the second round cannot pass on records
        // left by the first.
        write_coins("000001A1", source);
        write_coins("000001A2", {});
        data::RecordFile from(s.fs, "000001A1", data::coin_record_size);
        data::RecordFile to(s.fs, "000001A2", data::coin_record_size);
        std::vector<data::CoinRecord> seen;
        // The callback is handed each record as it is written, not as it was read: without
        // holdings it sees the cleared fields too.
        collection::copy_range(from, 2, 3, to, holdings,
                               [&](const data::CoinRecord& r) { seen.push_back(r); });
        std::vector<data::CoinRecord> expected = {source[1], source[2]};
        if (!holdings) {
            // Date and variety survive; grade, quantity, value and cost are cleared.
            expected = {coin("1902", "B", "", 0, 0, 0), coin("1903", "C", "", 0, 0, 0)};
        }
        EXPECT_EQ(read_coins("000001A2"), expected) << holdings;
        EXPECT_EQ(seen, expected) << holdings;
        EXPECT_EQ(read_coins("000001A1"), source);
    }
}

// The last argument of copy_block is how many records already stand before the block. Three
// records at 0 fill places 1 to 3, then two at 3 fill places 4 and 5; a wrong offset would
// overwrite the first block or leave a gap.
TEST_F(CopyTest, MergedBlocksOneAfterTheOtherThenMadeDurable) {
    const auto first = numbered_coins(3, 1901), second = numbered_coins(2, 1950);
    write_coins("000001A1", first);
    write_coins("000001A2", second);
    write_master({});
    CallLog log(s.fs);
    {
        // The four files live only in this block, so they are destroyed before the target is read
        // back below.
        data::RecordFile master(log, data::master_file_name, data::description_size);
        data::RecordFile target(log, "000001A3", data::coin_record_size);
        data::RecordFile a(log, "000001A1", data::coin_record_size);
        data::RecordFile b(log, "000001A2", data::coin_record_size);
        collection::copy_block(a, 3, target, 0);
        collection::copy_block(b, 2, target, 3);
        collection::copy_block(b, 0, target, 5);  // nothing to copy writes nothing
        master.write(1, description(5, "X", "", 1, "", "000001A3").encode());
        // The log is emptied after the copies and the description are written, so the comparison
        // covers make_durable alone. It shows only flushes: the caller must have written
        // everything beforehand.
        log.calls.clear();
        collection::make_durable(target, log, master);
    }
    // The order matters: first the records, then the folder that lists the new file, and the
    // master last. Flushing the master earlier could leave, after a power cut, a description on
    // disk whose file or records are missing.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"flush 000001A3", "flush-folder .", "flush COINMSTR"}));
    std::vector<data::CoinRecord> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(read_coins("000001A3"), both);
}

// A new file's first record is the zero record with only its date set. The 7 passed to
// describe_new_file becomes the record count of the description.
TEST(NewFile, FirstRecordAndDescription) {
    data::CoinRecord expected = data::CoinRecord::zero();
    expected.date.assign("1859");
    EXPECT_EQ(collection::first_record("1859"), expected);
    EXPECT_EQ(collection::describe_new_file({"SMALL CENT", "INDIAN HEAD", 1, "1859"},
                                            data::FixedText<8>("000001A1"), 7),
              description(7, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"));
}

class ChooseNameTest : public SessionTest {
  protected:
    // Each call opens the master again to pick up what the test has just written, which is why the
    // test closes everything before it writes the next master.
    std::optional<data::FixedText<8>> choose(float face, const char* text) {
        open_master();
        return collection::choose_file_name(s.fs, s.master(), s.master_count, face, text);
    }
};

TEST_F(ChooseNameTest, ByTheRuleAndOnlyPlain) {
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025A1")});
    EXPECT_EQ(choose(25, "25").value_or(data::FixedText<8>("none")).view(), "000025A2");
    s.close_all();
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025Z9")});
    EXPECT_FALSE(choose(25, "25").has_value());
    s.close_all();
    // A name typed by hand whose successor is no plain coin-file name: error 64 before
    // anything is written.
    write_master({description(1, "ODD", "A", 7, "1900", "AB/CD  A")});
    try {
        choose(7, "7");
        ADD_FAILURE() << "a name with a slash was given";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::bad_file_name);
    }
}

}  // namespace
}  // namespace quarvel::testing
