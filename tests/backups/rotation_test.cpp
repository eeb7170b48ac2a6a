// Which automatic backups are kept, by the time recorded inside each, against a fixed clock
// and calendar: the newest few of every kind, the newest of each of the last 30 days and 12
// months, manual ones always, and the one just made whatever its time says.
#include "backups/rotation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quarvel::testing {
namespace {

using namespace std::chrono;

backups::CivilDate utc_date(std::int64_t seconds) {
    const year_month_day d{floor<days>(sys_seconds{std::chrono::seconds{seconds}})};
    return {static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
            static_cast<unsigned>(d.day())};
}

// "YYYY-MM-DD HH:MM" in UTC.
backups::UtcNanos at(const std::string& when) {
    const year_month_day d{year{std::stoi(when.substr(0, 4))},
                           month{static_cast<unsigned>(std::stoi(when.substr(5, 2)))},
                           day{static_cast<unsigned>(std::stoi(when.substr(8, 2)))}};
    const auto t =
        sys_days{d} + hours{std::stoi(when.substr(11, 2))} + minutes{std::stoi(when.substr(14, 2))};
    return duration_cast<nanoseconds>(t.time_since_epoch()).count();
}

// A backup made at `made`; its name says `named` (the local time of some zone), `made` when
// empty.
backups::DatedBackup backup(const std::string& made, backups::MadeBy by = backups::MadeBy::quit,
                            std::string named = "", bool manual_name = false) {
    if (named.empty()) named = made;
    std::string file = "quarvel-backup-" + named.substr(0, 4) + named.substr(5, 2) +
                       named.substr(8, 2) + "-" + named.substr(11, 2) + named.substr(14, 2) + "00" +
                       (manual_name ? "-manual" : "") + ".tar.gz";
    backups::DatedBackup b;
    b.name = *backups::parse_backup_name(file);
    b.file = file;
    b.path = "/b/" + file;
    b.made_by = by;
    b.made = at(made);
    b.removable = !manual_name && backups::is_automatic(by);
    return b;
}

std::string file_of(const std::string& made) {
    return backup(made).file;
}

struct Case {
    const char* what;
    std::vector<backups::DatedBackup> backups;
    std::size_t keep;
    std::string just_made;             // a file name, or none
    std::vector<std::string> removed;  // oldest first, by when they were made
};

std::vector<backups::DatedBackup> hourly(const std::string& day, int from, int to) {
    std::vector<backups::DatedBackup> out;
    const backups::MadeBy kinds[] = {backups::MadeBy::quit, backups::MadeBy::before_session,
                                     backups::MadeBy::import, backups::MadeBy::before_change};
    for (int h = from; h <= to; ++h) {
        out.push_back(
            backup(day + " " + (h < 10 ? "0" : "") + std::to_string(h) + ":00", kinds[h % 4]));
    }
    return out;
}

std::vector<backups::DatedBackup> daily_at_noon(int days_back) {
    std::vector<backups::DatedBackup> out;
    for (int d = 0; d < days_back; ++d) {
        const year_month_day ymd{sys_days{year{2026} / December / 25} - days{d}};
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u 12:00", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out.push_back(backup(text));
    }
    return out;
}

TEST(Rotation, KeepsTheNewestFewTheNewestOfEachDayAndMonthAndEveryManualOne) {
    const backups::UtcNanos now = at("2026-12-25 23:00");
    std::vector<backups::DatedBackup> with_manual = hourly("2026-12-25", 8, 12);
    with_manual.push_back(backup("2026-12-25 07:00", backups::MadeBy::manual, "", true));
    with_manual.push_back(backup("2026-12-24 07:00", backups::MadeBy::manual));
    // Named -manual, whatever its MANIFEST says: the name is what the user sees.
    with_manual.push_back(backup("2026-12-25 06:00", backups::MadeBy::quit, "", true));

    std::vector<backups::DatedBackup> monthly;
    for (int m = 0; m < 15; ++m) {
        const year_month_day first{(year_month{year{2026} / December} - months{m}) / 1};
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-01 12:00", static_cast<int>(first.year()),
                      static_cast<unsigned>(first.month()));
        monthly.push_back(backup(text));
    }
    // The hours of a day just after a change of zone: the names (local time) run backwards
    // while the times recorded inside run on.
    std::vector<backups::DatedBackup> zone_change = {
        backup("2026-12-25 10:00", backups::MadeBy::quit, "2026-12-25 11:00"),
        backup("2026-12-25 11:00", backups::MadeBy::quit, "2026-12-25 10:30"),
        backup("2026-12-25 12:00", backups::MadeBy::quit, "2026-12-25 09:00"),
    };
    // The clock was set back years: the one just made is the oldest by its time, in no day or
    // month that is kept.
    std::vector<backups::DatedBackup> clock_back = hourly("2026-12-25", 10, 12);
    clock_back.push_back(backup("2024-06-01 09:00"));

    const Case cases[] = {
        {"a dozen of mixed kinds in one day",
         hourly("2026-12-25", 0, 11),
         10,
         "",
         {file_of("2026-12-25 00:00"), file_of("2026-12-25 01:00")}},
        {"all kinds count together",
         hourly("2026-12-25", 8, 11),
         2,
         "",
         {file_of("2026-12-25 08:00"), file_of("2026-12-25 09:00")}},
        // Days 30 to 39 back are past the days kept, and November's newest (the 30th) is
        // kept as a day already.
        {"one a day for 40 days",
         daily_at_noon(40),
         3,
         "",
         {file_of("2026-11-16 12:00"), file_of("2026-11-17 12:00"), file_of("2026-11-18 12:00"),
          file_of("2026-11-19 12:00"), file_of("2026-11-20 12:00"), file_of("2026-11-21 12:00"),
          file_of("2026-11-22 12:00"), file_of("2026-11-23 12:00"), file_of("2026-11-24 12:00"),
          file_of("2026-11-25 12:00")}},
        {"one a month for 15 months",
         monthly,
         1,
         "",
         {file_of("2025-10-01 12:00"), file_of("2025-11-01 12:00"), file_of("2025-12-01 12:00")}},
        {"manual ones are neither removed nor counted",
         with_manual,
         1,
         "",
         {file_of("2026-12-25 08:00"), file_of("2026-12-25 09:00"), file_of("2026-12-25 10:00"),
          file_of("2026-12-25 11:00")}},
        {"by the time inside, not the name",
         zone_change,
         1,
         "",
         {backup("2026-12-25 10:00", backups::MadeBy::quit, "2026-12-25 11:00").file,
          backup("2026-12-25 11:00", backups::MadeBy::quit, "2026-12-25 10:30").file}},
        {"the one just made stays whatever its time",
         clock_back,
         1,
         file_of("2024-06-01 09:00"),
         {file_of("2026-12-25 10:00"), file_of("2026-12-25 11:00")}},
        {"and counts when it is the newest",
         hourly("2026-12-25", 10, 12),
         1,
         file_of("2026-12-25 12:00"),
         {file_of("2026-12-25 10:00"), file_of("2026-12-25 11:00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(backups::backups_to_remove(c.backups, c.keep, now, c.just_made, utc_date),
                  c.removed);
    }
}

TEST(Rotation, ADayAndAMonthCountFromTheNewestBackupToo) {
    // The clock reads a year too early: the backups of the last weeks are still the last
    // ones, and are kept as such.
    const backups::UtcNanos now = at("2025-12-25 12:00");
    const std::vector<backups::DatedBackup> found = daily_at_noon(35);
    const std::vector<std::string> removed =
        backups::backups_to_remove(found, 1, now, "", utc_date);
    EXPECT_EQ(removed,
              (std::vector<std::string>{file_of("2026-11-21 12:00"), file_of("2026-11-22 12:00"),
                                        file_of("2026-11-23 12:00"), file_of("2026-11-24 12:00"),
                                        file_of("2026-11-25 12:00")}));
}

}  // namespace
}  // namespace quarvel::testing
