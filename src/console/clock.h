// Date and time of day, from the system clock in local time or fixed for tests.
#pragma once

#include <ctime>
#include <string>

namespace quarvel::console {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock : public Clock {
  public:
    DateTime now() const override;
};

class FixedClock : public Clock {
  public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    void set(DateTime t) { t_ = t; }

  private:
    DateTime t_;
};

// mm-dd-yyyy and hh:mm:ss.
std::string date_text(const DateTime& t);
std::string time_text(const DateTime& t);

}  // namespace quarvel::console
