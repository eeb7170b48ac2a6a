// The stats figures written out: one row per series and one for the whole collection.
#include "exchange/stats_formats.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "collection/value_bar.h"
#include "exchange/record_rows.h"
#include "exchange/table.h"
#include "rules/cp437_text.h"
#include "rules/grade_bands.h"

namespace quarvel::exchange {
namespace {

using collection::SeriesStats;

std::string percent_text(const SeriesStats& t) {
    const float p = gain_percent(t);
    if (std::isnan(p) && t.cost == 0) return {};
    if (!std::isfinite(p)) return money(p);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p));
    return buf;
}

// A JSON number as the table shows it, or null.
std::string json_amount(const std::string& text) {
    return text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) ? "null" : text;
}

std::string json_string(const std::string& utf8) {
    return nlohmann::json(utf8).dump();
}

// The totals as the open formats give them: money with two decimals, as the table shows it.
void write_csv(std::ostream& os, const std::vector<const SeriesStats*>& rows,
               const SeriesStats* total) {
    os << "denomination,series,files,records,coins,cost,value,gain,gain_percent,average_cost";
    for (std::string_view b : rules::grade_band_names) os << ',' << b;
    os << ",no_grade,blank_records\r\n";
    for (const SeriesStats* t : rows) {
        std::string line;
        append_csv_field(line, t == total ? "" : rules::cp437_to_utf8(t->denomination));
        line += ',';
        append_csv_field(line, rules::cp437_to_utf8(t->series));
        os << line << ',' << t->files << ',' << t->records << ',' << t->coins << ','
           << money_field(t->cost) << ',' << money_field(t->value) << ','
           << money_field(t->value - t->cost) << ','
           << (std::isfinite(gain_percent(*t)) ? percent_text(*t) : "") << ','
           << money_field(average_cost(*t));
        for (long b : t->bands) os << ',' << b;
        os << ',' << t->blank_records << "\r\n";
    }
}

void write_json(std::ostream& os, const std::vector<const SeriesStats*>& rows,
                const SeriesStats* total) {
    for (const SeriesStats* t : rows) {
        std::string j = "{";
        if (t != total)
            j += "\"denomination\":" + json_string(rules::cp437_to_utf8(t->denomination)) + ',';
        j += "\"series\":" + json_string(rules::cp437_to_utf8(t->series));
        j += ",\"files\":" + std::to_string(t->files);
        j += ",\"records\":" + std::to_string(t->records);
        j += ",\"blank_records\":" + std::to_string(t->blank_records);
        j += ",\"coins\":" + std::to_string(t->coins);
        j += ",\"cost\":" + json_amount(money_field(t->cost));
        j += ",\"value\":" + json_amount(money_field(t->value));
        j += ",\"gain\":" + json_amount(money_field(t->value - t->cost));
        j += ",\"gain_percent\":" +
             json_amount(std::isfinite(gain_percent(*t)) ? percent_text(*t) : "");
        j += ",\"average_cost\":" + json_amount(money_field(average_cost(*t)));
        j += ",\"grades\":{";
        for (std::size_t b = 0; b < 8; ++b)
            j += '"' + std::string(rules::grade_band_names[b]) +
                 "\":" + std::to_string(t->bands[b]) + ',';
        j += "\"none\":" + std::to_string(t->bands[8]) + "}}";
        os << j << '\n';
    }
}

// The grade counts, as many to a line as the terminal holds.
void write_grade_counts(std::ostream& os, const SeriesStats& total, int columns) {
    std::string line = "COINS BY GRADE";
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    os << '\n';
    for (std::size_t b = 0; b < 9; ++b) {
        const std::string item = std::string(b < 8 ? rules::grade_band_names[b] : "NONE") + ' ' +
                                 std::to_string(total.bands[b]);
        if (line.size() + 2 + item.size() > room) {
            os << line << '\n';
            line = item;
        } else {
            line += "  " + item;
        }
    }
    os << line << '\n';
}

// A bar per series, the longest for the series of most value.
void write_value_chart(std::ostream& os, const std::vector<SeriesStats>& series, int columns) {
    os << "\nVALUE BY SERIES\n";
    std::vector<float> values;
    values.reserve(series.size());
    for (const SeriesStats& s : series) values.push_back(s.value);
    const float most = collection::most_value(values);
    const std::size_t label_width = 24, number_width = 12;
    const int room_left = columns - static_cast<int>(label_width + number_width + 3);
    for (const SeriesStats& s : series) {
        const std::size_t bar = collection::value_bar_length(s.value, most, room_left);
        const std::string number = fitted_figure(money(s.value), number_width);
        os << left_cell(s.denomination + ' ' + s.series, label_width) << ' '
           << std::string(number.size() < number_width ? number_width - number.size() : 0, ' ')
           << number << ' ' << std::string(bar, '#') << '\n';
    }
}

void write_table(std::ostream& os, const std::vector<const SeriesStats*>& rows,
                 const SeriesStats& total, const std::vector<SeriesStats>& series, int columns) {
    enum { label, files, records, coins, cost, value, gain, percent, average };
    const Table table({{"SERIES", 46, false, 20},
                       {"FILES", 6, true},
                       {"RECORDS", 8, true},
                       {"COINS", 8, true},
                       {"COST", 12, true},
                       {"VALUE", 12, true},
                       {"GAIN", 12, true},
                       {"GAIN%", 8, true},
                       {"AVG COST", 10, true}},
                      {average, percent, records, files, gain, coins, cost}, columns);
    os << table.heading();
    for (const SeriesStats* t : rows) {
        const std::string p = percent_text(*t);
        os << table.line({t == &total ? t->series : t->denomination + ' ' + t->series,
                          std::to_string(t->files), std::to_string(t->records),
                          std::to_string(t->coins), money(t->cost), money(t->value),
                          money(t->value - t->cost), p.empty() ? "-" : p,
                          t->coins == 0 ? "-" : money(average_cost(*t))});
    }
    if (total.blank_records > 0) {
        os << fitted_line("blank records in these totals: " + std::to_string(total.blank_records) +
                              " (the value report counts them too)",
                          columns)
           << '\n';
    }
    write_grade_counts(os, total, columns);
    write_value_chart(os, series, columns);
}

}  // namespace

void write_stats(std::ostream& os, const collection::CollectionStats& stats, TableFormat format,
                 int columns) {
    std::vector<const SeriesStats*> rows;
    for (const SeriesStats& s : stats.series()) rows.push_back(&s);
    rows.push_back(&stats.total());
    if (format == TableFormat::csv) {
        write_csv(os, rows, &stats.total());
    } else if (format == TableFormat::json) {
        write_json(os, rows, &stats.total());
    } else {
        write_table(os, rows, stats.total(), stats.series(), columns);
    }
}

}  // namespace quarvel::exchange
