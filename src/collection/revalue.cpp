// Revalue's matching of price-list rows to records, its percentage arithmetic, and the plan
// both forms end in.
#include "collection/revalue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "rules/escaped_name.h"

namespace quarvel::collection {

namespace {

std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string shown(std::string_view cp437) {
    return rules::escaped_name(without_trailing_blanks(cp437));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A grade of two digits from 01 to the top grade, as a number; 0 for anything else.
int grade_number(std::string_view stored) {
    if (stored.size() != 2 || !is_digit(stored[0]) || !is_digit(stored[1])) return 0;
    const int n = (stored[0] - '0') * 10 + (stored[1] - '0');
    return n <= 70 ? n : 0;
}

template <class T>
rules::Imported<T> refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

constexpr std::string_view grade_choice_form =
    "one grade such as MS65, a range such as 60-64, or empty for any";

// The end of a range: a grade as import reads it, which must be a number from 01 to 70.
std::optional<int> range_end(std::string_view text) {
    const rules::Imported<std::string> g = rules::read_imported_grade(text);
    if (!g.value) return std::nullopt;
    const int n = grade_number(*g.value);
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

// Where records are read, once each, for the matching and for the totals.
class Holdings {
  public:
    explicit Holdings(const RevalueCollection& c) : c_(c) {
        for (std::size_t i = 0; i < c_.master.size(); ++i) {
            const data::FileDescription& d = c_.master[i];
            if (d.names_no_file()) continue;
            const std::string name = d.file_name.trimmed();
            if (!first_.emplace(name, i).second) twice_.insert(name);
        }
    }

    bool describes(const std::string& name) const { return first_.count(name) != 0; }
    const data::FileDescription& description(const std::string& name) const {
        return c_.master[first_.at(name)];
    }
    // The described files in master-file order, each once.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < c_.master.size(); ++i) {
            if (c_.master[i].names_no_file()) continue;
            std::string name = c_.master[i].file_name.trimmed();
            if (first_.at(name) == i) out.push_back(std::move(name));
        }
        return out;
    }

    // The records a description counts (those past the file's end as zero bytes, as the
    // program reads them); none for a count below 1.
    const std::vector<data::CoinRecord>& records(const std::string& name, int count) {
        auto& held = held_[{name, count}];
        if (held.read) return held.records;
        held.read = true;
        const std::vector<std::uint8_t>& b = bytes(name);
        for (int k = 0; k < count; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * data::coin_record_size;
            if (at + data::coin_record_size > b.size()) {
                held.records.push_back(data::CoinRecord::zero());
                continue;
            }
            held.records.push_back(
                data::CoinRecord::decode(std::span<const std::uint8_t, data::coin_record_size>(
                    b.data() + at, data::coin_record_size)));
        }
        return held.records;
    }

    const std::vector<std::uint8_t>& bytes(const std::string& name) {
        auto found = bytes_.find(name);
        if (found == bytes_.end()) found = bytes_.emplace(name, c_.read_file(name)).first;
        return found->second;
    }

    // A file whose records can be changed: described once, with a count the program trusts.
    bool changeable(const std::string& name, ImportProblems& problems) {
        const int count = description(name).record_count;
        if (twice_.count(name) != 0) {
            problems.add(
                0, "",
                rules::escaped_name(name) + " is named by two descriptions; see quarvel check");
            return false;
        }
        if (!usable_count(count)) {
            problems.add(0, "",
                         rules::escaped_name(name) + " has a damaged record count (" +
                             std::to_string(count) + "); see quarvel check");
            return false;
        }
        return true;
    }

  private:
    struct Held {
        bool read = false;
        std::vector<data::CoinRecord> records;
    };
    const RevalueCollection& c_;
    std::map<std::string, std::size_t> first_;
    std::set<std::string> twice_;
    std::map<std::pair<std::string, int>, Held> held_;
    std::map<std::string, std::vector<std::uint8_t>> bytes_;
};

// "000005A1 #12 1942-D", the record a message is about.
std::string record_named(const std::string& file, int record, const data::CoinRecord& r) {
    return rules::escaped_name(file) + " #" + std::to_string(record) + ' ' + shown(r.date.view());
}

// A record's value that the run may replace: damage is reported, never acted on.
bool finite_value(const std::string& file, int record, const data::CoinRecord& r,
                  ImportProblems& problems) {
    if (std::isfinite(r.value)) return true;
    problems.add(
        0, "",
        record_named(file, record, r) + ": its value is not a finite number; see quarvel check");
    return false;
}

using NewValues = std::map<std::string, std::map<int, float>>;  // file: record: value

// The totals, the changes in order and the changed files' bytes, from the new values.
RevaluePlan finish_plan(Holdings& h, const RevalueCollection& c, const NewValues& new_values,
                        RevaluePlan plan) {
    for (const data::FileDescription& d : c.master) {
        if (!counts_in_value_report(d)) continue;
        const std::string name = d.file_name.trimmed();
        std::vector<data::CoinRecord> records = h.records(name, d.record_count);
        add_file(plan.before, sum_records(records));
        if (const auto changed = new_values.find(name); changed != new_values.end()) {
            for (const auto& [record, value] : changed->second)
                records[static_cast<std::size_t>(record - 1)].value = value;
        }
        add_file(plan.after, sum_records(records));
    }
    for (const std::string& name : h.names()) {
        const auto changed = new_values.find(name);
        if (changed == new_values.end()) continue;
        RevaluedFile f{name, h.bytes(name)};
        const std::vector<data::CoinRecord>& records =
            h.records(name, h.description(name).record_count);
        for (const auto& [record, value] : changed->second) {
            data::CoinRecord r = records[static_cast<std::size_t>(record - 1)];
            plan.changes.push_back({name, record, r, value});
            r.value = value;
            // Only a record the file holds can match (one past its end is blank), so the
            // bytes are there; every other byte of the file stays as it was.
            const auto bytes = r.encode();
            const std::size_t at = static_cast<std::size_t>(record - 1) * data::coin_record_size;
            std::copy(bytes.begin(), bytes.end(),
                      f.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        plan.files.push_back(std::move(f));
    }
    return plan;
}

std::string description_named(std::string_view denomination, std::string_view series) {
    std::string out = shown(denomination);
    if (!without_trailing_blanks(series).empty()) out += ' ' + shown(series);
    return out;
}

// The coin files a row is about; none (and a note or a problem saying why) when there are
// none.
std::vector<std::string> row_files(const Holdings& h, const PriceRow& row, ImportProblems& problems,
                                   RevaluePlan& plan) {
    if (row.file.empty()) {
        std::vector<std::string> found;
        for (const std::string& name : h.names()) {
            if (describes_series(h.description(name), row.denomination, row.series))
                found.push_back(name);
        }
        if (found.empty()) {
            plan.unmatched.push_back({row.line, "",
                                      "no coin file is described as " +
                                          description_named(row.denomination, row.series)});
        }
        return found;
    }
    if (!h.describes(row.file)) {
        plan.unmatched.push_back(
            {row.line, "file", "no description names " + rules::escaped_name(row.file)});
        return {};
    }
    // A description given beside the file must be the file's: a row meant for another
    // series is not applied to this one.
    const data::FileDescription& d = h.description(row.file);
    const std::size_t before = problems.count();
    const auto differs = [&](const char* column, std::string_view given, std::string_view has) {
        if (!given.empty() && without_trailing_blanks(given) != without_trailing_blanks(has)) {
            problems.add(row.line, column,
                         "\"" + shown(given) + "\" is not the description of " +
                             rules::escaped_name(row.file) + " (\"" + shown(has) + "\")");
        }
    };
    differs("denomination", row.denomination, d.denomination.view());
    differs("series", row.series, d.variety.view());
    if (problems.count() != before) return {};
    return {row.file};
}

// The rows of one coin file by their date, as compared: without trailing blanks.
using RowsByDate = std::map<std::string, std::vector<std::size_t>, std::less<>>;

// The new values the rows give the records of `name`; two rows that give one record
// different values are a problem, said once for each pair of lines.
void match_file(Holdings& h, const std::string& name, const RowsByDate& by_date,
                const std::vector<PriceRow>& rows, std::vector<bool>& matched,
                ImportProblems& problems, NewValues& new_values) {
    if (!h.changeable(name, problems)) {
        for (const auto& [date, at] : by_date) {
            for (std::size_t i : at) matched[i] = true;  // refused, not unmatched
        }
        return;
    }
    std::set<std::pair<long, long>> conflicts;
    const std::vector<data::CoinRecord>& records =
        h.records(name, h.description(name).record_count);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const data::CoinRecord& r = records[k];
        const int number = static_cast<int>(k) + 1;
        if (r.is_blank()) continue;
        const auto found = by_date.find(without_trailing_blanks(r.date.view()));
        if (found == by_date.end()) continue;
        const PriceRow* setter = nullptr;
        for (std::size_t i : found->second) {
            const PriceRow& row = rows[i];
            if (!row.variety.empty() &&
                without_trailing_blanks(row.variety) != without_trailing_blanks(r.variety.view()))
                continue;
            if (!row.grade.takes(r.grade.view())) continue;
            matched[i] = true;
            if (setter == nullptr) {
                setter = &row;
            } else if (!(row.value == setter->value) &&
                       conflicts.emplace(setter->line, row.line).second) {
                problems.add(row.line, "value",
                             record_named(name, number, r) + " is matched by line " +
                                 std::to_string(setter->line) + " too, with another value (" +
                                 money_text(setter->value) + " there, " + money_text(row.value) +
                                 " here)");
            }
        }
        if (setter == nullptr || setter->value == r.value) continue;
        if (finite_value(name, number, r, problems)) new_values[name][number] = setter->value;
    }
}

}  // namespace

bool GradeChoice::takes(std::string_view stored) const {
    switch (kind) {
        case Kind::any:
            return true;
        case Kind::one:
            return stored == grade;
        case Kind::range: {
            const int n = grade_number(stored);
            return n >= low && n <= high && n > 0;
        }
    }
    return false;
}

rules::Imported<GradeChoice> read_grade_choice(std::string_view text) {
    std::string_view t = without_trailing_blanks(text);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    GradeChoice g;
    if (t.empty()) return {g, {}};
    const rules::Imported<std::string> one = rules::read_imported_grade(t);
    if (one.value) {
        g.kind = GradeChoice::Kind::one;
        g.grade = *one.value;
        return {g, {}};
    }
    // "MS-60-MS-64" has several dashes: the range is where both sides read as grades.
    for (std::size_t at = t.find('-'); at != std::string_view::npos; at = t.find('-', at + 1)) {
        const std::optional<int> low = range_end(t.substr(0, at));
        const std::optional<int> high = range_end(t.substr(at + 1));
        if (!low || !high) continue;
        if (*low > *high) return refused<GradeChoice>("the lower grade goes first");
        g.kind = GradeChoice::Kind::range;
        g.low = *low;
        g.high = *high;
        return {g, {}};
    }
    // A grade of the right form but refused (MS20) says why.
    if (!one.refusal.empty() && one.refusal.find("band") != std::string::npos)
        return refused<GradeChoice>(one.refusal);
    return refused<GradeChoice>(std::string(grade_choice_form));
}

rules::Imported<Percent> read_percent(std::string_view text) {
    constexpr std::string_view form =
        "a number from -100 to 100000 with at most four decimals, such as 10 or -7.5";
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    const std::size_t point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    const auto all_digits = [](std::string_view s) {
        for (char c : s) {
            if (!is_digit(c)) return false;
        }
        return true;
    };
    if ((whole.empty() && decimals.empty()) || !all_digits(whole) || !all_digits(decimals) ||
        decimals.size() > 4 || whole.size() > 6) {
        return refused<Percent>(std::string(form));
    }
    std::int64_t v = 0;
    for (char c : whole) v = v * 10 + (c - '0');
    for (std::size_t i = 0; i < 4; ++i) v = v * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    if (negative) v = -v;
    if (v < -100'0000 || v > 100000'0000) return refused<Percent>(std::string(form));
    return {Percent{v}, {}};
}

rules::Imported<float> raised_value(float value, Percent p) {
    if (value == 0.0f) return {0.0f, {}};
    // The value as the collector wrote it (its shortest decimal, as the report rounds it),
    // m x 10^e, times (10^6 + p) / 10^6: exact in 64 bits, as m < 10^9 and the factor
    // is at most 10^6 + 10^9.
    const rules::Digits d = rules::round_trip_digits(std::fabs(value), 9);
    std::uint64_t m = 0;
    for (int i = 0; i < d.n; ++i) m = m * 10 + static_cast<std::uint64_t>(d.d[i] - '0');
    const std::int64_t factor = 100'0000 + p.ten_thousandths;
    const bool negative = (value < 0) != (factor < 0);
    const std::uint64_t product = m * static_cast<std::uint64_t>(factor < 0 ? -factor : factor);
    rules::Digits exact;
    const auto end = std::to_chars(exact.d.data(), exact.d.data() + exact.d.size(), product).ptr;
    exact.n = static_cast<int>(end - exact.d.data());
    exact.exponent = product == 0 ? 0 : (exact.n - 1) + (d.exponent - (d.n - 1)) - 6;
    const std::string cents = money_text(exact, negative);
    if (cents.front() == '-') return refused<float>("would be " + cents + ", below 0");
    // The nearest single-precision value, as the screens store a typed figure; one nearer to
    // infinity than to the largest of them has none.
    float stored = 0;
    if (std::from_chars(cents.data(), cents.data() + cents.size(), stored).ec != std::errc{} ||
        !std::isfinite(stored)) {
        return refused<float>("would be " + cents +
                              ", more than 3.4e38, the largest value a record holds");
    }
    return {stored, {}};
}

RevaluePlan plan_price_list(const RevalueCollection& c, const std::vector<PriceRow>& rows,
                            ImportProblems& problems) {
    Holdings h(c);
    RevaluePlan plan;
    std::map<std::string, RowsByDate> by_file;
    std::vector<bool> matched(rows.size(), false), placed(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const std::string& name : row_files(h, rows[i], problems, plan)) {
            by_file[name][std::string(without_trailing_blanks(rows[i].date))].push_back(i);
            placed[i] = true;
        }
    }
    NewValues new_values;
    for (const std::string& name : h.names()) {
        const auto rows_of = by_file.find(name);
        if (rows_of != by_file.end())
            match_file(h, name, rows_of->second, rows, matched, problems, new_values);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (placed[i] && !matched[i])
            plan.unmatched.push_back({rows[i].line, "", "matches no record"});
    }
    std::stable_sort(
        plan.unmatched.begin(), plan.unmatched.end(),
        [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
    return finish_plan(h, c, new_values, std::move(plan));
}

RevaluePlan plan_percent(const RevalueCollection& c, Percent p, const PercentSelection& s,
                         ImportProblems& problems) {
    Holdings h(c);
    std::vector<std::string> files;
    if (!s.files.empty()) {
        for (const std::string& name : s.files) {
            if (!h.describes(name)) {
                problems.add(0, "",
                             "--file " + rules::escaped_name(name) +
                                 ": no description names this coin file");
            } else if (std::find(files.begin(), files.end(), name) == files.end()) {
                files.push_back(name);
            }
        }
    } else {
        for (const std::string& name : h.names()) {
            const data::FileDescription& d = h.description(name);
            if (s.denomination && without_trailing_blanks(d.denomination.view()) !=
                                      without_trailing_blanks(*s.denomination))
                continue;
            if (s.series &&
                without_trailing_blanks(d.variety.view()) != without_trailing_blanks(*s.series))
                continue;
            files.push_back(name);
        }
        if (files.empty() && s.denomination) {
            problems.add(0, "",
                         "no coin file is described as " +
                             description_named(*s.denomination, s.series.value_or("")));
        }
    }
    NewValues new_values;
    for (const std::string& name : files) {
        if (!h.changeable(name, problems)) continue;
        const std::vector<data::CoinRecord>& records =
            h.records(name, h.description(name).record_count);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const data::CoinRecord& r = records[k];
            const int number = static_cast<int>(k) + 1;
            if (r.is_blank() || !finite_value(name, number, r, problems)) continue;
            const rules::Imported<float> raised = raised_value(r.value, p);
            if (!raised.value) {
                problems.add(0, "",
                             record_named(name, number, r) + ": " + money_text(r.value) + " " +
                                 raised.refusal);
                continue;
            }
            // A figure the report shows as before is left as it is stored: 2.675, shown as
            // 2.68, is not made 2.68 by a raise of 0 percent.
            if (money_text(*raised.value) != money_text(r.value))
                new_values[name][number] = *raised.value;
        }
    }
    return finish_plan(h, c, new_values, RevaluePlan{});
}

}  // namespace quarvel::collection
