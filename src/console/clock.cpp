// Local date and time for the menu clock and the printed dates.
#include "console/clock.h"

#include <cstdio>

namespace quarvel::console {

DateTime SystemClock::now() const {
    // The menu shows seconds rounded to the nearest second.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::time_t t = ts.tv_sec + (ts.tv_nsec >= 500'000'000 ? 1 : 0);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(tm.tm_gmtoff / 60)};
}

int SystemClock::ms_until_next_second() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ms_until_shown_second_changes(ts.tv_nsec);
}

int ms_until_shown_second_changes(long nanoseconds) {
    constexpr long half = 500'000'000, second = 1'000'000'000, ms = 1'000'000;
    const long left = nanoseconds < half ? half - nanoseconds : second + half - nanoseconds;
    // Rounded up, and one more, so the wake comes just after the change, never just before.
    return static_cast<int>((left + ms - 1) / ms) + 1;
}

std::string iso_time_text(const DateTime& t) {
    const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year % 10000,
                  t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100,
                  t.utc_offset_minutes < 0 ? '-' : '+', (offset / 60) % 100, offset % 60);
    return buf;
}

std::string date_text(const DateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
    return buf;
}

std::string time_text(const DateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

}  // namespace quarvel::console
