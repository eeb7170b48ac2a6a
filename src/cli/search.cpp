// Search matches on the code page 437 bytes, folding ASCII letters only, so what it finds
// is what the screens show.
#include "cli/search.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/table.h"
#include "collection/stats.h"
#include "collection/value_bar.h"
#include "collection/want_list.h"
#include "rules/cp437_text.h"
#include "rules/grade_bands.h"
#include "rules/number_reading.h"

namespace quarvel::cli {
namespace {

using collection::CollectionStats;
using collection::SeriesStats;

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool contains(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && fold(hay[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace

std::string grade_limit(const std::string& text, std::string_view option) {
    const std::string message = std::string(option) + " takes a grade from 01 to 71";
    std::string typed = text;
    if (typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9') typed.insert(0, "0");
    const bool numeric =
        !typed.empty() && typed.find_first_not_of("0123456789.") == std::string::npos;
    if (typed.size() != 2 || !numeric || rules::read_number(typed) > 71)
        throw CommandError{status::usage, message};
    return typed;
}

float face_value_option(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        throw CommandError{status::usage, "--face-value takes digits and \".\", such as .5 or 25"};
    }
    return static_cast<float>(rules::read_number(text));
}

void for_each_selected(const Context& ctx, const Selection& s,
                       const std::function<void(const CoinFile&, const exchange::FileColumns&, int,
                                                const data::CoinRecord&)>& visit) {
    for_each_coin_file(ctx, {}, nullptr, [&](const CoinFile& f) {
        if (s.face_value && !(f.description.face_value == *s.face_value)) return;
        const bool file_matches = contains(f.description.variety.view(), s.text) ||
                                  contains(f.description.denomination.view(), s.text);
        std::optional<exchange::FileColumns> columns;
        int number = 0;
        for (const data::CoinRecord& r : f.records) {
            ++number;
            if (!s.with_blank && r.is_blank()) continue;
            if (!file_matches && !contains(r.date.view(), s.text) &&
                !contains(r.variety.view(), s.text))
                continue;
            if (s.grade_value_below && !(rules::grade_value(r.grade.view()) < *s.grade_value_below))
                continue;
            if (s.needed_below && !collection::needed(r, *s.needed_below)) continue;
            if (!columns) columns.emplace(f);
            visit(f, *columns, number, r);
        }
    });
}

int run_search(const Context& ctx, const SearchOptions& o) {
    return run_command(ctx, [&] {
        Selection selection;
        if (o.grade_below)
            selection.grade_value_below =
                static_cast<int>(rules::read_number(grade_limit(*o.grade_below, "--grade-below")));
        if (o.face_value) selection.face_value = face_value_option(*o.face_value);
        const std::optional<std::string> needle = rules::utf8_to_cp437(o.text);
        if (!needle)
            throw CommandError{status::usage, "the search text has characters code page 437 lacks"};
        selection.text = *needle;
        selection.with_blank = o.with_blank;
        Output out(ctx, o.output);
        enum { file, series, rec, date, variety, grade, qty, cost, value };
        const Table table({{"FILE", 8},
                           {"SERIES", 30},
                           {"REC", 4, true},
                           {"DATE", 8},
                           {"VARIETY", 20},
                           {"GR", 2},
                           {"QTY", 6, true},
                           {"COST", 10, true},
                           {"VALUE", 10, true}},
                          {series, rec, cost, value, qty, grade}, o.columns);
        std::string buf;
        if (o.format == TableFormat::csv) {
            buf += exchange::csv_header();
            buf += "\r\n";
        } else if (o.format == TableFormat::table) {
            buf += table.heading();
        }
        long found = 0;
        for_each_selected(
            ctx, selection,
            [&](const CoinFile& f, const exchange::FileColumns& columns, int number,
                const data::CoinRecord& r) {
                ++found;
                if (o.format == TableFormat::csv) {
                    exchange::append_csv_row(buf, columns, number, r);
                } else if (o.format == TableFormat::json) {
                    exchange::append_json_row(buf, columns, number, r);
                } else {
                    buf += table.line({f.description.file_name.str(), f.description.variety.str(),
                                       std::to_string(number), r.date.str(), r.variety.str(),
                                       r.grade.str(), std::to_string(r.quantity), money(r.cost),
                                       money(r.value)});
                }
                if (buf.size() >= output_buffer_size) {
                    out.write(buf);
                    buf.clear();
                }
            });
        if (o.format == TableFormat::table)
            buf += std::to_string(found) + (found == 1 ? " record\n" : " records\n");
        out.write(buf);
        out.finish();
        return status::ok;
    });
}

namespace {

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
        exchange::append_csv_field(line, t == total ? "" : rules::cp437_to_utf8(t->denomination));
        line += ',';
        exchange::append_csv_field(line, rules::cp437_to_utf8(t->series));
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

// Every coin file's totals, by series and in all; a description whose name is not a plain
// coin-file name is left out and listed in `refused`.
CollectionStats gather_totals(const Context& ctx, std::vector<std::string>& refused) {
    CollectionStats totals;
    for_each_coin_file(ctx, {}, &refused,
                       [&](const CoinFile& f) { totals.add(f.description, f.records); });
    return totals;
}

}  // namespace

int run_stats(const Context& ctx, const StatsOptions& o) {
    return run_command(ctx, [&] {
        // Totals without a file are not the value report's: the files left out are named and
        // the status says so.
        std::vector<std::string> refused;
        const CollectionStats totals = gather_totals(ctx, refused);
        Output out(ctx, o.output);
        std::ostream& os = out.stream();
        std::vector<const SeriesStats*> rows;
        for (const SeriesStats& s : totals.series()) rows.push_back(&s);
        rows.push_back(&totals.total());
        if (o.format == TableFormat::csv) {
            write_csv(os, rows, &totals.total());
        } else if (o.format == TableFormat::json) {
            write_json(os, rows, &totals.total());
        } else {
            write_table(os, rows, totals.total(), totals.series(), o.columns);
        }
        out.finish();
        return note_left_out(ctx, refused);
    });
}

Run setup_search(CLI::App& sub) {
    auto o = std::make_shared<SearchOptions>();
    sub.add_option("TEXT", o->text, "found in a date, variety, series or denomination, in any case")
        ->required();
    sub.add_option("--grade-below", o->grade_below,
                   "only grades below NN (01 to 71; 5 is 05), as the checklist compares them")
        ->type_name("NN");
    sub.add_option("--face-value", o->face_value,
                   "only coin files of this face value, such as .5 or 25")
        ->type_name("V");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.add_flag("--with-blank", o->with_blank, "find blank records too");
    sub.footer(
        "The table fits COLUMNS (a number of 40 or more), else the terminal, else 80 columns.\n"
        "Example: quarvel search lincoln --grade-below 20\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_search(ctx, *o);
    };
}

Run setup_stats(CLI::App& sub) {
    auto o = std::make_shared<StatsOptions>();
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.add_option("-o,--output", o->output, "write to FILE instead of stdout")->type_name("FILE");
    sub.footer(
        "The table and the bar chart fit COLUMNS (a number of 40 or more), else the terminal,\n"
        "else 80 columns.\nExample: quarvel stats --format csv\nSee quarvel(1).");
    return [o](Context& ctx) {
        o->columns = terminal_columns(ctx);
        return run_stats(ctx, *o);
    };
}

}  // namespace quarvel::cli
