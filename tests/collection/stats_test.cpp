// The per-series figures of stats and the spreadsheet: counts in order first met, grade
// bands, the value report's sums, and the gain and average.
#include "collection/stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

TEST(CollectionStats, PerSeriesInOrderFirstMetAndInAll) {
    collection::CollectionStats totals;
    const auto cent = description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1");
    const auto cent_two = description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A2");
    const auto dime = description(1, "DIME", "MERCURY", 10, "1916", "000010A1");
    // Grades across the bands: 01 and 03 are AG, 70 MS, blank and 00 have none.
    totals.add(cent,
               {coin("1909", "", "03", 2, 1.0f, 0.5f), coin(" 1910", "", "  ", 1, 2.0f, 1.0f)});
    totals.add(dime, {coin("1916", "", "70", 4, 10.0f, 8.0f)});
    totals.add(cent_two, {coin("1911", "", "01", 1, 0.5f, 0.25f), coin("1912", "", "00", 3, 0, 0)});

    ASSERT_EQ(totals.series().size(), 2u);
    const collection::SeriesStats& c = totals.series()[0];
    EXPECT_EQ(c.denomination, "SMALL CENT");
    EXPECT_EQ(c.series, "INDIAN HEAD");
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.records, 4);
    EXPECT_EQ(c.blank_records, 1);
    EXPECT_EQ(c.coins, 7);
    EXPECT_EQ(c.value, 4.5f);
    EXPECT_EQ(c.cost, 2.25f);
    EXPECT_EQ(c.bands[0], 3);  // AG: 03 and 01
    EXPECT_EQ(c.bands[7], 0);
    EXPECT_EQ(c.bands[8], 4);  // none: blank and 00
    EXPECT_EQ(totals.series()[1].series, "MERCURY");
    EXPECT_EQ(totals.series()[1].bands[7], 4);

    const collection::SeriesStats& all = totals.total();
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

// A series is its denomination and its name together: LIBERTY is a half cent and a large
// cent, two lines that are never added up as one.
TEST(CollectionStats, OneSeriesNameInTwoDenominationsIsTwoSeries) {
    collection::CollectionStats totals;
    totals.add(description(1, "HALF CENT", "LIBERTY", 0.5f, "1793", "0000005A"),
               {coin("1793", "", "12", 1, 100.0f, 80.0f)});
    totals.add(description(1, "LARGE CENT", "LIBERTY", 1, "1793", "000001A1"),
               {coin("1794", "", "20", 2, 50.0f, 30.0f)});
    ASSERT_EQ(totals.series().size(), 2u);
    EXPECT_EQ(totals.series()[0].denomination, "HALF CENT");
    EXPECT_EQ(totals.series()[0].coins, 1);
    EXPECT_EQ(totals.series()[0].value, 100.0f);
    EXPECT_EQ(totals.series()[1].denomination, "LARGE CENT");
    EXPECT_EQ(totals.series()[1].coins, 2);
    EXPECT_EQ(totals.series()[1].value, 100.0f);
    EXPECT_EQ(totals.total().coins, 3);
}

TEST(CollectionStats, GainAndAverage) {
    collection::SeriesStats t;
    EXPECT_TRUE(std::isnan(collection::gain_percent(t)));
    EXPECT_TRUE(std::isnan(collection::average_cost(t)));
    t.cost = 8.0f;
    t.value = 10.0f;
    t.coins = 4;
    EXPECT_FLOAT_EQ(collection::gain_percent(t), 25.0f);
    EXPECT_FLOAT_EQ(collection::average_cost(t), 2.0f);
}

}  // namespace
}  // namespace quarvel::testing
