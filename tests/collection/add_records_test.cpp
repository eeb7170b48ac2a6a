// Adding records by both designs: in place, the record on the disk before the count that
// covers it; as whole new files, the bytes import hands to the replacement.
#include "collection/add_records.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "data/failure.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

class AppendInPlaceTest : public SessionTest {
  protected:
    void SetUp() override {
        write_master({description(9, "DIME", "MERCURY", 10, "1916", "000010A1"),
                      description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1")});
        write_coins("000025A1", numbered_coins(2));
    }
    // Adds `r` to the second file after `count` records through `fs`.
    int append(data::FileSystem& through, int count, const data::CoinRecord& r) {
        data::RecordFile master(through, data::master_file_name, data::description_size);
        data::RecordFile coins(through, "000025A1", data::coin_record_size);
        data::FileDescription fd = read_master()[1];
        const int n = collection::append_in_place(coins, master, 2, fd, count, r);
        EXPECT_EQ(fd.record_count, n);
        return n;
    }
};

TEST_F(AppendInPlaceTest, RecordThenCountEachFlushedInTurn) {
    CallLog log(fs);
    const auto r = coin("1999", "NEW", "65", 1, 2.0f, 1.0f);
    EXPECT_EQ(append(log, 2, r), 3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"write 000025A1", "flush 000025A1",
                                                   "write COINMSTR", "flush COINMSTR"}));
    const auto coins = read_coins("000025A1");
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_EQ(coins[2], r);
    const auto master = read_master();
    EXPECT_EQ(master[1].record_count, 3);
    EXPECT_EQ(master[1].file_name.view(), "000025A1");
    EXPECT_EQ(master[0].record_count, 9);  // the other description untouched
}

TEST_F(AppendInPlaceTest, CountNeverAheadOfTheRecordsWhateverCallFails) {
    for (long n = 1;; ++n) {
        SetUp();
        fs.reset_count();
        fs.fail_call(n, EIO);
        const auto r = coin("1999", "NEW", "65", 1, 2.0f, 1.0f);
        try {
            append(fs, 2, r);
        } catch (const data::Error&) {
        }
        const bool fired = fs.fired();
        fs.disarm();
        const auto master = read_master();
        const auto coins = read_coins("000025A1");
        ASSERT_LE(master[1].record_count, static_cast<int>(coins.size())) << "call " << n;
        // The old count, or the new one over the new record (a failed last flush leaves
        // the count written).
        if (master[1].record_count != 2) {
            EXPECT_EQ(master[1].record_count, 3) << "call " << n;
            EXPECT_EQ(coins[2], r) << "call " << n;
        }
        if (!fired) {
            EXPECT_EQ(master[1].record_count, 3);
        }
        if (!fired) break;
    }
}

TEST(WholeFileAppend, RecordsAfterTheCountTheFileOnlyGrows) {
    const auto a = coin("1901", "A", "01", 1, 1, 1), b = coin("1902", "B", "02", 2, 2, 2);
    const auto old = coin("1800", "OLD", "10", 7, 7, 7);
    auto bytes_of = [](std::vector<data::CoinRecord> records) {
        std::vector<std::uint8_t> out;
        for (const auto& r : records) {
            const auto e = r.encode();
            out.insert(out.end(), e.begin(), e.end());
        }
        return out;
    };
    const auto zero = data::CoinRecord::zero();
    struct Case {
        const char* name;
        std::vector<data::CoinRecord> before;
        std::size_t count;
        std::vector<data::CoinRecord> after;
    };
    const Case cases[] = {
        {"new file", {}, 0, {a, b}},
        {"after the count", {old}, 1, {old, a, b}},
        // Records past the count are not counted: the new ones take their place.
        {"over records past the count", {old, old}, 1, {old, a, b}},
        // ... but a longer file keeps its tail rather than being cut.
        {"tail kept", {old, old, old, old}, 1, {old, a, b, old}},
        // A file shorter than its count is filled with zero records up to it.
        {"short file filled", {old}, 3, {old, zero, zero, a, b}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collection::with_records_appended(bytes_of(c.before), c.count, {a, b}),
                  bytes_of(c.after))
            << c.name;
    }
}

TEST(WholeFileAppend, DescriptionPutInPlaceOrAppended) {
    const auto d = description(3, "DIME", "MERCURY", 10, "1916", "000010A1");
    const auto e = d.encode();
    std::vector<std::uint8_t> master(2 * data::description_size, 0x20);
    collection::put_description(master, 1, d);
    ASSERT_EQ(master.size(), 2 * data::description_size);
    EXPECT_TRUE(std::equal(e.begin(), e.end(), master.begin() + data::description_size));
    EXPECT_EQ(master[0], 0x20);
    collection::put_description(master, 3, d);
    ASSERT_EQ(master.size(), 4 * data::description_size);
    EXPECT_TRUE(std::equal(e.begin(), e.end(), master.begin() + 3 * data::description_size));
    EXPECT_EQ(master[2 * data::description_size], 0);  // the gap is zero bytes
}

TEST(WholeFileAppend, NewDescriptionsTakeEmptyBlankPlacesFirst) {
    const std::vector<data::FileDescription> master = {
        description(1, "DIME", "MERCURY", 10, "1916", "000010A1"),
        description(0, "", "", 0, "", ""),  // init's empty one: taken
        description(2, "", "", 0, "", ""),  // counts records: kept
        description(0, "", "", 5, "", ""),  // has a face value: kept
        description(0, "", "", 0, "", ""),  // taken
    };
    collection::DescriptionPlaces places(master);
    EXPECT_EQ(places.next(), 1u);
    EXPECT_EQ(places.next(), 4u);
    EXPECT_EQ(places.next(), 5u);
    EXPECT_EQ(places.next(), 6u);
}

}  // namespace
}  // namespace quarvel::testing
