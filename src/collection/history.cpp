// The collection over time, one line per local calendar day.
#include "collection/history.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "collection/value_bar.h"
#include "collection/value_report.h"

namespace quarvel::collection {
namespace {

constexpr std::int64_t seconds_per_day = 86400;
// The days a date of four digits names: 0001-01-01 and 9999-12-31, counted from 1970-01-01.
constexpr std::int64_t first_day = -719162, last_day = 2932896;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::string date_text(std::int64_t day) {
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// As the value report rounds it (2.675 is 2.68), so a day's figures are stats' and the
// listing's to the cent.
std::string money(float v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    return money_text(v);
}

std::string right(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

constexpr std::size_t date_width = 10, count_width = 8, money_width = 12;
// The figures before the bar, each after one blank.
constexpr std::size_t figures_width = date_width + 2 * (1 + count_width) + 2 * (1 + money_width);

}  // namespace

std::vector<HistoryDay> history_days(const std::vector<BackupTotals>& backups,
                                     const UtcOffset& offset) {
    std::map<std::int64_t, HistoryDay> days;
    for (const BackupTotals& b : backups) {
        // A time from a damaged backup can be anything: kept off the arithmetic's edges.
        constexpr std::int64_t limit = std::int64_t{1} << 40;
        const std::int64_t shift = offset(b.recorded);
        if (b.recorded > limit || b.recorded < -limit || shift > limit || shift < -limit) continue;
        const std::int64_t day = floor_div(b.recorded + shift, seconds_per_day);
        if (day < first_day || day > last_day) continue;
        auto [it, fresh] = days.try_emplace(day);
        HistoryDay& d = it->second;
        ++d.backups;
        if (fresh || b.recorded >= d.recorded) {
            d.recorded = b.recorded;
            d.totals = b.totals;
        }
    }
    std::vector<HistoryDay> out;
    out.reserve(days.size());
    for (auto& [day, d] : days) {
        d.date = date_text(day);
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<std::string> history_lines(const std::vector<HistoryDay>& days, int columns) {
    std::vector<float> values;
    values.reserve(days.size());
    for (const HistoryDay& d : days) values.push_back(d.totals.value);
    const float most = most_value(values);
    // A blank before the bar, and the terminal's last column left free, where it wraps.
    const int room = columns - static_cast<int>(figures_width) - 2;
    const std::size_t line_room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    auto fitted = [&](std::string line) {
        if (line.size() > line_room) line.resize(line_room);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    };
    std::vector<std::string> lines;
    lines.push_back(fitted(std::string("DATE") + std::string(date_width - 4, ' ') + ' ' +
                           right("RECORDS", count_width) + ' ' + right("COINS", count_width) + ' ' +
                           right("COST", money_width) + ' ' + right("VALUE", money_width)));
    for (const HistoryDay& d : days) {
        std::string line = d.date + ' ' + right(std::to_string(d.totals.records), count_width) +
                           ' ' + right(std::to_string(d.totals.coins), count_width) + ' ' +
                           right(money(d.totals.cost), money_width) + ' ' +
                           right(money(d.totals.value), money_width);
        const std::size_t bar = value_bar_length(d.totals.value, most, room);
        if (bar > 0) line += ' ' + std::string(bar, '#');
        lines.push_back(fitted(std::move(line)));
    }
    return lines;
}

}  // namespace quarvel::collection
