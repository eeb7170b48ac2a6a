// The collection over time: one day per local calendar day by the time recorded inside each
// backup, and the lines with their value bar.
#include "collection/history.h"

#include <gtest/gtest.h>

#include <limits>

#include "collection/value_bar.h"

namespace quarvel::testing {
namespace {

using collection::BackupTotals;
using collection::HistoryDay;

constexpr std::int64_t hour = 3600;
// 2025-03-01 00:00 UTC.
constexpr std::int64_t march_1 = 1740787200;

BackupTotals backup(std::int64_t recorded, long records, float value = 0) {
    BackupTotals b;
    b.recorded = recorded;
    b.totals.records = records;
    b.totals.value = value;
    return b;
}

struct Day {
    std::string date;
    long records;
    int backups;
    bool operator==(const Day&) const = default;
};

std::vector<Day> days_of(const std::vector<BackupTotals>& backups,
                         const collection::UtcOffset& offset) {
    std::vector<Day> out;
    for (const HistoryDay& d : collection::history_days(backups, offset))
        out.push_back({d.date, d.totals.records, d.backups});
    return out;
}

TEST(History, OneDayPerLocalCalendarDayByTheTimeRecordedInside) {
    const auto utc = [](std::int64_t) { return std::int64_t{0}; };
    const auto plus_one = [](std::int64_t) { return hour; };
    const auto minus_five = [](std::int64_t) { return -5 * hour; };
    // Summer time from 2025-03-02 02:00 UTC on: an hour more.
    const auto summer = [](std::int64_t t) { return t < march_1 + 26 * hour ? hour : 2 * hour; };
    struct Case {
        const char* name;
        std::vector<BackupTotals> backups;
        collection::UtcOffset offset;
        std::vector<Day> days;
    };
    const Case cases[] = {
        {"the newest of a day",
         {backup(march_1 + 9 * hour, 1), backup(march_1 + 18 * hour, 2),
          backup(march_1 + 12 * hour, 3)},
         utc,
         {{"2025-03-01", 2, 3}}},
        // 22:30 and 23:30 UTC are 23:30 and 00:30 an hour east: two days.
        {"across local midnight",
         {backup(march_1 + 22 * hour + 1800, 1), backup(march_1 + 23 * hour + 1800, 2)},
         plus_one,
         {{"2025-03-01", 1, 1}, {"2025-03-02", 2, 1}}},
        {"the same times in UTC",
         {backup(march_1 + 22 * hour + 1800, 1), backup(march_1 + 23 * hour + 1800, 2)},
         utc,
         {{"2025-03-01", 2, 2}}},
        // West of UTC the small hours of a UTC day belong to the day before.
        {"west of UTC", {backup(march_1 + 3 * hour, 1)}, minus_five, {{"2025-02-28", 1, 1}}},
        // Made in this order: the clock went back an hour after the first, so the second
        // names the evening before; each goes to the day its own time names.
        {"a clock that went back",
         {backup(march_1 + 20 * hour, 1), backup(march_1 + 24 * hour + 600, 2),
          backup(march_1 + 23 * hour + 3000, 3)},
         utc,
         {{"2025-03-01", 3, 2}, {"2025-03-02", 2, 1}}},
        // 01:30 UTC on 2 March is 02:30 local before the change; 02:30 UTC is 04:30 after.
        // 22:30 UTC on 2 March is 00:30 on 3 March in summer time.
        {"summer time",
         {backup(march_1 + 25 * hour + 1800, 1), backup(march_1 + 26 * hour + 1800, 2),
          backup(march_1 + 46 * hour + 1800, 3)},
         summer,
         {{"2025-03-02", 2, 2}, {"2025-03-03", 3, 1}}},
        {"one second apart, the later taken",
         {backup(march_1 + 10, 1), backup(march_1 + 10, 2)},
         utc,
         {{"2025-03-01", 2, 2}}},
        {"the epoch and before",
         {backup(-1, 1), backup(0, 2)},
         utc,
         {{"1969-12-31", 1, 1}, {"1970-01-01", 2, 1}}},
        // A damaged backup's time names no day and is left out, never a crash.
        {"times past any calendar",
         {backup(std::numeric_limits<std::int64_t>::max(), 1),
          backup(std::numeric_limits<std::int64_t>::min(), 2), backup(400000000000, 3),
          backup(march_1, 4)},
         utc,
         {{"2025-03-01", 4, 1}}},
        {"none", {}, utc, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(days_of(c.backups, c.offset), c.days) << c.name;
}

TEST(History, LinesFitTheTerminalWithAValueBar) {
    const auto utc = [](std::int64_t) { return std::int64_t{0}; };
    std::vector<BackupTotals> backups = {
        backup(march_1, 191, 2000.0f), backup(march_1 + 24 * hour, 154, 1000.0f),
        backup(march_1 + 48 * hour, 0, 0.0f),
        backup(march_1 + 72 * hour, 1, std::numeric_limits<float>::quiet_NaN())};
    backups[0].totals.coins = 195;
    backups[0].totals.cost = 1234.5f;
    backups[1].totals.cost = 2.675f;  // just below in single precision: the report shows 2.68
    const auto days = collection::history_days(backups, utc);
    const auto wide = collection::history_lines(days, 80);
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], "DATE        RECORDS    COINS         COST        VALUE");
    EXPECT_EQ(wide[1],
              "2025-03-01      191      195      1234.50      2000.00 " + std::string(24, '#'));
    EXPECT_EQ(wide[2],
              "2025-03-02      154        0         2.68      1000.00 " + std::string(12, '#'));
    EXPECT_EQ(wide[3], "2025-03-03        0        0         0.00         0.00");
    EXPECT_EQ(wide[4], "2025-03-04        1        0         0.00          NAN");
    for (const std::string& line : wide) EXPECT_LE(line.size(), 79u) << line;
    // Too narrow for a bar: the figures alone, cut short of the last column.
    for (const std::string& line : collection::history_lines(days, 40)) {
        EXPECT_LE(line.size(), 39u) << line;
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
    }
    EXPECT_EQ(collection::history_lines(days, 120)[1].size(), 55u + 64u);
}

TEST(ValueBar, TheLongestBarIsTheMostValue) {
    EXPECT_EQ(collection::value_bar_length(10.0f, 10.0f, 30), 30u);
    EXPECT_EQ(collection::value_bar_length(5.0f, 10.0f, 30), 15u);
    EXPECT_EQ(collection::value_bar_length(0.1f, 10.0f, 30), 0u);
    EXPECT_EQ(collection::value_bar_length(-5.0f, 10.0f, 30), 0u);
    EXPECT_EQ(collection::value_bar_length(5.0f, 10.0f, -3), 0u);
    EXPECT_EQ(collection::value_bar_length(std::numeric_limits<float>::infinity(), 10.0f, 30), 0u);
    EXPECT_EQ(collection::value_bar_length(5.0f, 0.0f, 30), 0u);
    EXPECT_EQ(collection::most_value({1.0f, std::numeric_limits<float>::infinity(), -4.0f, 3.0f}),
              3.0f);
}

}  // namespace
}  // namespace quarvel::testing
