// The collection over time: its totals at the newest backup of each local calendar day, and
// those days as text lines with a bar of the value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collection/snapshot.h"

namespace quarvel::collection {

// One backup: the time recorded inside it (UTC seconds since 1970) and the totals it holds.
struct BackupTotals {
    std::int64_t recorded = 0;
    SnapshotTotals totals;
};

// Seconds east of UTC of the local time at a UTC instant: the system's time zone in the
// program, a fixed rule in tests. It may change with the instant (summer time).
using UtcOffset = std::function<std::int64_t(std::int64_t utc_seconds)>;

struct HistoryDay {
    std::string date;           // the local calendar day, "YYYY-MM-DD"
    std::int64_t recorded = 0;  // the newest backup of the day, by the time recorded inside
    SnapshotTotals totals;      // what that backup holds
    int backups = 0;            // how many backups fall on the day
};

// One day per local calendar day that has a backup, oldest first. The day of a backup and
// which is newest come from the time recorded inside it alone, never from the order given: a
// backup made after the clock went back belongs to the earlier day its time names. Of two
// backups recorded in the same second, the later in `backups` is taken. A time outside the
// years 1 to 9999 (a damaged backup's) names no calendar day and is left out.
std::vector<HistoryDay> history_days(const std::vector<BackupTotals>& backups,
                                     const UtcOffset& offset);

// A heading and one line per day, cut to a terminal `columns` wide: the date, records,
// coins, cost and value, then a bar of the value, the longest for the day of most value, in
// the room the terminal leaves (none below about 60 columns).
std::vector<std::string> history_lines(const std::vector<HistoryDay>& days, int columns);

}  // namespace quarvel::collection
