// The money totals both front ends show: rounding after every record and every file, the
// overflow each front end wants, and the per-series counts.
#include "collection/totals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/failure.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using collection::Overflow;
using collection::Sums;

// Joins the encoded records end to end with nothing between them, the form sum_record_bytes takes.
std::vector<std::uint8_t> bytes_of(const std::vector<data::CoinRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) {
        const auto b = r.encode();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(FileSums, RecordsAndTheirBytesSumAlike) {
    struct Case {
        const char* name;
        std::vector<data::CoinRecord> records;
        // Cost stands first here, while coin() takes value before cost. In the second case cost is
        // 3 * 1 + 2 * 4 = 11 and value is 3 * 1.5 + 2 * 0.25 = 5.
        float cost, value;
    };
    const float big = 16777216.0f;  // 2^24: above it a float steps by 2
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"quantity times price",
         {coin("1909", "VDB", "04", 3, 1.5f, 1.0f), coin("1910", "", "12", 2, 0.25f, 4.0f)},
         11.0f,
         5.0f},
        // Rounded to single precision after every record: 2^24 + 1 + 1 stays 2^24, where a
        // sum in double would reach 2^24 + 2.
        {"rounded after every record",
         {coin("1909", "", "", 1, big, big), coin("1910", "", "", 1, 1.0f, 1.0f),
          coin("1911", "", "", 1, 1.0f, 1.0f)},
         big,
         big},
        {"negative quantity subtracts",
         {coin("1909", "", "", 5, 2.0f, 1.0f), coin("1910", "", "", -2, 2.0f, 1.0f)},
         3.0f,
         6.0f},
        // The value report counts a blank record as any other.
        {"blank record counted", {coin(" 1909", "", "", 4, 1.0f, 0.5f)}, 2.0f, 4.0f},
    };
    // Both ways of summing must give the same floats exactly. A tolerance would hide the rounding
    // after each record that these cases check.
    for (const Case& c : cases) {
        const Sums from_records = collection::sum_records(c.records);
        const Sums from_bytes = collection::sum_record_bytes(bytes_of(c.records));
        EXPECT_EQ(from_records.cost, c.cost) << c.name;
        EXPECT_EQ(from_records.value, c.value) << c.name;
        EXPECT_EQ(from_bytes.cost, c.cost) << c.name;
        EXPECT_EQ(from_bytes.value, c.value) << c.name;
    }
}

TEST(FileSums, OverflowCarriedOnOrFailed) {
    const float huge = std::numeric_limits<float>::max();
    // Only the value overflows, at 32767 times the largest float; the cost stays at 32767. One
    // infinite sum is enough to fail.
    const std::vector<data::CoinRecord> records = {coin("1909", "", "", 32767, huge, 1.0f)};
    // The command line prints what it got.
    EXPECT_TRUE(std::isinf(collection::sum_records(records).value));
    EXPECT_TRUE(std::isinf(collection::sum_record_bytes(bytes_of(records)).value));
    // The screens stop with error 6 before an infinite total is shown.
    for (auto sum : {+[](const std::vector<data::CoinRecord>& r) {
                         // The unary plus turns each lambda into a plain function pointer. Without
                         // it the two would have different types and could not share one list.
                         return collection::sum_records(r, Overflow::fail);
                     },
                     +[](const std::vector<data::CoinRecord>& r) {
                         return collection::sum_record_bytes(bytes_of(r), Overflow::fail);
                     }}) {
        try {
            sum(records);
            ADD_FAILURE() << "no overflow";
        } catch (const data::Failure& f) {
            EXPECT_EQ(f.number, data::error::overflow);
        }
    }
    // Each file's value is finite, but adding two of the largest floats is not, so add_file has to
    // check the running total as well. The infinity expected at the end holds whatever the
    // throwing call left in grand, as both calls add the same amounts.
    Sums grand{1.0f, huge};
    EXPECT_THROW(collection::add_file(grand, {1.0f, huge}, Overflow::fail), data::Failure);
    EXPECT_NO_THROW(collection::add_file(grand, {1.0f, huge}));
    EXPECT_TRUE(std::isinf(grand.value));
}

TEST(FileSums, GrandTotalRoundedFileByFile) {
    Sums grand;
    // The cost stays at 2^24 because each added 1 is a tie that rounds back to the even neighbour.
    // Adding the small files together first would give 2^24 + 2.
    for (float file : {16777216.0f, 1.0f, 1.0f}) collection::add_file(grand, {file, file * 2});
    EXPECT_EQ(grand.cost, 16777216.0f);
    EXPECT_EQ(grand.value, 33554432.0f);  // 2^25 + 2 is a tie, kept at the even 2^25
}

TEST(SeriesTotals, PerSeriesInOrderFirstMetAndInAll) {
    collection::SeriesTotals totals;
    const auto cent = description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1");
    // This description counts 1 record but is added with two below. The totals follow the records
    // handed in, giving 4 for the series rather than 2 + 1.
    const auto cent_two = description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A2");
    const auto dime = description(1, "DIME", "MERCURY", 10, "1916", "000010A1");
    // Grades across the bands: 01 and 03 are AG, 70 MS, blank and 00 have none.
    totals.add(cent,
               {coin("1909", "", "03", 2, 1.0f, 0.5f), coin(" 1910", "", "  ", 1, 2.0f, 1.0f)});
    totals.add(dime, {coin("1916", "", "70", 4, 10.0f, 8.0f)});
    // The series is met again after the dime file and joins its existing entry, so the list keeps
    // two entries with the cents first.
    totals.add(cent_two, {coin("1911", "", "01", 1, 0.5f, 0.25f), coin("1912", "", "00", 3, 0, 0)});

    ASSERT_EQ(totals.series().size(), 2u);
    const collection::Totals& c = totals.series()[0];
    EXPECT_EQ(c.denomination, "SMALL CENT");
    EXPECT_EQ(c.series, "INDIAN HEAD");
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.records, 4);
    // A blank record is tallied here and still counts among the 4 records, the 7 coins and the
    // sums.
    EXPECT_EQ(c.blank_records, 1);
    EXPECT_EQ(c.coins, 7);
    // The value is 2 * 1 + 1 * 2 + 1 * 0.5 + 3 * 0 = 4.5.
    EXPECT_EQ(c.value, 4.5f);
    EXPECT_EQ(c.cost, 2.25f);
    // Bands count coins, not records: quantities 2 and 1 give 3 here, and 1 and 3 give the 4
    // without a band. Together they make up the 7 coins.
    EXPECT_EQ(c.bands[0], 3);  // AG: 03 and 01
    EXPECT_EQ(c.bands[7], 0);
    EXPECT_EQ(c.bands[8], 4);  // none: blank and 00
    EXPECT_EQ(totals.series()[1].series, "MERCURY");
    EXPECT_EQ(totals.series()[1].bands[7], 4);

    // The overall row covers both series: value 4.5 + 40 = 44.5, cost 2.25 + 32 = 34.25.
    const collection::Totals& all = totals.total();
    EXPECT_EQ(all.series, "TOTAL");
    EXPECT_EQ(all.files, 3);
    EXPECT_EQ(all.records, 5);
    EXPECT_EQ(all.coins, 11);
    EXPECT_EQ(all.value, 44.5f);
    EXPECT_EQ(all.cost, 34.25f);
    EXPECT_EQ(all.bands[0], 3);
    EXPECT_EQ(all.bands[7], 4);
    EXPECT_EQ(all.bands[8], 4);
}

TEST(SeriesTotals, GainAndAverage) {
    collection::Totals t;
    // With no cost and no coins both results are NaN rather than zero. NaN never equals itself, so
    // isnan is needed.
    EXPECT_TRUE(std::isnan(collection::gain_percent(t)));
    EXPECT_TRUE(std::isnan(collection::average_cost(t)));
    t.cost = 8.0f;
    t.value = 10.0f;
    t.coins = 4;
    // The gain is measured against cost: (10 - 8) / 8 is 25 percent. The average is 8 / 4 = 2 per
    // coin.
    EXPECT_FLOAT_EQ(collection::gain_percent(t), 25.0f);
    EXPECT_FLOAT_EQ(collection::average_cost(t), 2.0f);
}

}  // namespace
}  // namespace quarvel::testing
