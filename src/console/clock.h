// Date and time of day, from the system clock in local time or fixed for tests.
#pragma once

#include <ctime>
#include <string>

namespace quarvel::console {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Local time's distance from UTC, for the log's time stamps.
    int utc_offset_minutes = 0;
    bool operator==(const DateTime&) const = default;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    // Milliseconds until now() shows another second, so a clock on the screen can sleep
    // until then instead of looking again and again.
    virtual int ms_until_next_second() const = 0;
};

class SystemClock : public Clock {
  public:
    DateTime now() const override;
    int ms_until_next_second() const override;
};

class FixedClock : public Clock {
  public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    int ms_until_next_second() const override { return 1000; }
    void set(DateTime t) { t_ = t; }

  private:
    DateTime t_;
};

// The wait, in whole milliseconds and a little after, from `nanoseconds` into a second of
// the system clock until the second shown changes. Shown seconds are rounded to the nearest,
// so they change at the half second.
int ms_until_shown_second_changes(long nanoseconds);

// YYYY-MM-DDTHH:MM:SS+hh:mm, as the log stamps its lines.
std::string iso_time_text(const DateTime& t);
// mm-dd-yyyy and hh:mm:ss.
std::string date_text(const DateTime& t);
std::string time_text(const DateTime& t);

}  // namespace quarvel::console
