// Search matches on the code page 437 bytes, folding ASCII letters only, so what it finds
// is what the screens show.
#include "cli/search.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/domain.h"
#include "cli/output.h"
#include "cli/rows.h"
#include "rules/grade_bands.h"
#include "rules/money.h"
#include "rules/number_reading.h"

namespace quarvel::cli {
namespace {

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

std::string money(float v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// Left-aligned in `width` characters (code page 437 bytes are one character each).
std::string left(std::string_view cp437, std::size_t width) {
    std::string s(cp437.substr(0, width));
    s.resize(width, ' ');
    return cp437_to_utf8(s);
}

std::string right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The --grade-below and --face-value arguments, checked as the screens check them.
int grade_limit(const std::string& text) {
    const bool numeric = text.find_first_not_of("0123456789.") == std::string::npos;
    if (text.size() != 2 || !numeric) {
        throw CommandError{status::usage, "--grade-below takes two characters, 01 to 71"};
    }
    const double v = rules::read_number(text);
    if (v > 71) throw CommandError{status::usage, "--grade-below takes two characters, 01 to 71"};
    return static_cast<int>(v);
}

float face_value(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        throw CommandError{status::usage, "--face-value takes digits and \".\", such as .5 or 25"};
    }
    return static_cast<float>(rules::read_number(text));
}

}  // namespace

int run_search(const Job& ctx, const SearchOptions& o) {
    return run_command(ctx, "search", [&] {
        const std::optional<int> below =
            o.grade_below ? std::optional(grade_limit(*o.grade_below)) : std::nullopt;
        const std::optional<float> face =
            o.face_value ? std::optional(face_value(*o.face_value)) : std::nullopt;
        const std::optional<std::string> needle = utf8_to_cp437(o.text);
        if (!needle)
            throw CommandError{status::usage, "the search text has characters code page 437 lacks"};
        const auto lock = lock_collection(ctx);
        Output out(ctx, o.output);
        std::string buf;
        if (o.format == TableFormat::csv) {
            buf += csv_header;
            buf += "\r\n";
        } else if (o.format == TableFormat::table) {
            buf +=
                "FILE     SERIES                          REC  DATE     VARIETY              GR    "
                "QTY      VALUE       COST\n";
        }
        long found = 0;
        for_each_coin_file(ctx, {}, nullptr, [&](const CoinFile& f) {
            if (face && !(f.description.face_value == *face)) return;
            const bool file_matches = contains(f.description.variety.view(), *needle) ||
                                      contains(f.description.denomination.view(), *needle);
            const FileColumns columns(f);
            int number = 0;
            for (const data::CoinRecord& r : f.records) {
                ++number;
                if (r.is_blank()) continue;
                if (!file_matches && !contains(r.date.view(), *needle) &&
                    !contains(r.variety.view(), *needle))
                    continue;
                if (below && !(rules::grade_value(r.grade.view()) < *below)) continue;
                ++found;
                if (o.format == TableFormat::csv) {
                    append_csv_row(buf, columns, number, r);
                } else if (o.format == TableFormat::json) {
                    append_json_row(buf, columns, number, r);
                } else {
                    buf += left(f.description.file_name.view(), 8) + ' ' +
                           left(f.description.variety.view(), 30) + ' ' +
                           right(std::to_string(number), 4) + ' ' + left(r.date.view(), 8) + ' ' +
                           left(r.variety.view(), 20) + ' ' + left(r.grade.view(), 2) + ' ' +
                           right(std::to_string(r.quantity), 6) + ' ' + right(money(r.value), 10) +
                           ' ' + right(money(r.cost), 10) + '\n';
                }
            }
            out.write(buf);
            buf.clear();
        });
        if (o.format == TableFormat::table)
            buf += std::to_string(found) + (found == 1 ? " record\n" : " records\n");
        out.write(buf);
        out.finish();
        return status::ok;
    });
}

namespace {

struct Totals {
    std::string denomination, series;  // code page 437, without padding
    long files = 0, records = 0, coins = 0;
    float cost = 0, value = 0;
    std::array<long, 9> bands{};  // AG .. MS, then no grade
};

std::string percent(const Totals& t) {
    if (t.cost == 0) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f",
                  static_cast<double>((t.value - t.cost) / t.cost * 100.0f));
    return buf;
}

std::string average(const Totals& t) {
    if (t.coins == 0) return "-";
    return money(static_cast<float>(static_cast<double>(t.cost) / static_cast<double>(t.coins)));
}

}  // namespace

int run_stats(const Job& ctx, const StatsOptions& o) {
    return run_command(ctx, "stats", [&] {
        const auto lock = lock_collection(ctx);
        std::vector<Totals> series;
        std::map<std::string, std::size_t> place;
        Totals total;
        total.series = "TOTAL";
        for_each_coin_file(ctx, {}, nullptr, [&](const CoinFile& f) {
            const std::string denomination =
                data::FixedText<20>(f.description.denomination).trimmed();
            const std::string name = data::FixedText<30>(f.description.variety).trimmed();
            const std::string key = f.description.denomination.str() + f.description.variety.str();
            auto [it, added] = place.emplace(key, series.size());
            if (added) series.push_back(Totals{denomination, name});
            Totals& s = series[it->second];
            // The value report's sums: per file in single precision, then file by file.
            float file_cost = 0, file_value = 0;
            for (const data::CoinRecord& r : f.records) {
                file_cost = rules::add_product(file_cost, r.quantity, r.cost);
                file_value = rules::add_product(file_value, r.quantity, r.value);
                for (Totals* t : {&s, &total}) {
                    t->coins += r.quantity;
                    const int band = rules::grade_band(rules::grade_value(r.grade.view()));
                    t->bands[band < 0 ? 8u : static_cast<std::size_t>(band)] += r.quantity;
                }
            }
            for (Totals* t : {&s, &total}) {
                ++t->files;
                t->records += static_cast<long>(f.records.size());
                t->cost += file_cost;
                t->value += file_value;
            }
        });
        Output out(ctx, o.output);
        std::ostream& os = out.stream();
        std::vector<const Totals*> rows;
        for (const Totals& s : series) rows.push_back(&s);
        rows.push_back(&total);
        if (o.format == TableFormat::csv) {
            os << "denomination,series,files,records,coins,cost,value,gain,gain_percent,average_"
                  "cost";
            for (std::string_view b : rules::grade_band_names) os << ',' << b;
            os << ",no_grade\r\n";
            for (const Totals* t : rows) {
                std::string line;
                append_csv_field(line, t == &total ? "" : cp437_to_utf8(t->denomination));
                line += ',';
                append_csv_field(line, cp437_to_utf8(t->series));
                os << line << ',' << t->files << ',' << t->records << ',' << t->coins << ','
                   << float_text(t->cost) << ',' << float_text(t->value) << ','
                   << float_text(t->value - t->cost) << ',' << (t->cost == 0 ? "" : percent(*t))
                   << ','
                   << (t->coins == 0
                           ? ""
                           : float_text(static_cast<float>(static_cast<double>(t->cost) /
                                                           static_cast<double>(t->coins))));
                for (long b : t->bands) os << ',' << b;
                os << "\r\n";
            }
        } else if (o.format == TableFormat::json) {
            for (const Totals* t : rows) {
                nlohmann::ordered_json j;
                if (t != &total) j["denomination"] = cp437_to_utf8(t->denomination);
                j["series"] = cp437_to_utf8(t->series);
                j["files"] = t->files;
                j["records"] = t->records;
                j["coins"] = t->coins;
                auto number = [](float v) -> nlohmann::ordered_json {
                    return std::isfinite(v) ? nlohmann::ordered_json(std::stod(float_text(v)))
                                            : nullptr;
                };
                j["cost"] = number(t->cost);
                j["value"] = number(t->value);
                j["gain"] = number(t->value - t->cost);
                j["gain_percent"] =
                    t->cost == 0 ? nullptr : number((t->value - t->cost) / t->cost * 100.0f);
                j["average_cost"] = t->coins == 0
                                        ? nullptr
                                        : number(static_cast<float>(static_cast<double>(t->cost) /
                                                                    static_cast<double>(t->coins)));
                nlohmann::ordered_json grades;
                for (std::size_t b = 0; b < 8; ++b)
                    grades[std::string(rules::grade_band_names[b])] = t->bands[b];
                grades["none"] = t->bands[8];
                j["grades"] = grades;
                os << j.dump() << '\n';
            }
        } else {
            os << "SERIES                                          FILES  RECORDS    COINS         "
                  "COST        VALUE         GAIN    GAIN%   AVG COST\n";
            for (const Totals* t : rows) {
                const std::string label =
                    t == &total ? t->series : t->denomination + ' ' + t->series;
                os << left(label, 46) << ' ' << right(std::to_string(t->files), 6) << ' '
                   << right(std::to_string(t->records), 8) << ' '
                   << right(std::to_string(t->coins), 8) << ' ' << right(money(t->cost), 12) << ' '
                   << right(money(t->value), 12) << ' ' << right(money(t->value - t->cost), 12)
                   << ' ' << right(percent(*t), 8) << ' ' << right(average(*t), 10) << '\n';
            }
            os << "\nCOINS BY GRADE";
            for (std::size_t b = 0; b < 8; ++b)
                os << "  " << rules::grade_band_names[b] << ' ' << total.bands[b];
            os << "  NONE " << total.bands[8] << "\n\nVALUE BY SERIES\n";
            float most = 0;
            for (const Totals& s : series)
                most = std::isfinite(s.value) && s.value > most ? s.value : most;
            const std::size_t label_width = 24, number_width = 12;
            const int room = o.columns - static_cast<int>(label_width + number_width + 3);
            for (const Totals& s : series) {
                std::size_t bar = 0;
                if (room > 0 && most > 0 && std::isfinite(s.value) && s.value > 0) {
                    bar = static_cast<std::size_t>(std::lround(static_cast<double>(s.value) /
                                                               static_cast<double>(most) * room));
                }
                os << left(s.denomination + ' ' + s.series, label_width) << ' '
                   << right(money(s.value), number_width) << ' ' << std::string(bar, '#') << '\n';
            }
        }
        out.finish();
        return status::ok;
    });
}

}  // namespace quarvel::cli
