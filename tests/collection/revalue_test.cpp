// Revalue's engine: which records a price list's rows match, the rows it refuses or notes,
// the arithmetic of a percentage and its rounding to cents, and the bytes it plans.
#include "collection/revalue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

using collection::GradeChoice;
using collection::Percent;
using collection::PriceRow;

float nearest(const char* text) {
    return std::strtof(text, nullptr);
}

TEST(RevaluePercent, RaisesTheWrittenDecimalAndRoundsToCentsAsTheReportDoes) {
    struct Case {
        float value;
        const char* percent;
        const char* result;  // the decimal whose nearest single-precision value is stored
    } cases[] = {
        // 2.675 and 1.005 are held just below; the report shows them as 2.68 and 1.01, and
        // so does the rounding of the value times 1.
        {2.675f, "0", "2.68"},
        {1.005f, "0", "1.01"},
        // 1.15 x 1.1 is 1.265, a half: up. Worked out on the binary value (1.14999998) it
        // would be 1.26.
        {1.15f, "10", "1.27"},
        {2.675f, "10", "2.94"},  // 2.9425
        {4.50f, "16.67", "5.25"},
        {0.01f, "-50", "0.01"},       // 0.005, a half: away from zero
        {0.01f, "-50.0001", "0.00"},  // just under the half
        {1.0f, "-100", "0"},
        {123456.78f, "1", "124691.35"},  // 124691.3478
        {1e-45f, "10", "0"},
        // Its shortest decimal, 3.4028235e38, lies above it, but nearer to it than to infinity.
        {FLT_MAX, "0", "3.4028235e38"},
        {99.99f, "+0.0001", "99.99"},
        {0.0f, "-100", "0"},
    };
    for (const Case& c : cases) {
        const auto p = collection::read_percent(c.percent);
        ASSERT_TRUE(p.value) << c.percent;
        const auto got = collection::raised_value(c.value, *p.value);
        ASSERT_TRUE(got.value) << c.value << " " << c.percent << ": " << got.refusal;
        EXPECT_EQ(*got.value, nearest(c.result)) << c.value << " " << c.percent;
    }
}

TEST(RevaluePercent, RefusesResultsBelowZeroAndPastTheLargestValue) {
    struct Case {
        float value;
        const char* percent;
        const char* refusal;
    } cases[] = {
        {-1.0f, "10", "would be -1.10, below 0"},
        {1.0f, "-100", nullptr},  // 0 is a value
        {3e38f, "20", "more than 3.4e38"},
        {FLT_MAX, "0.0001", "more than 3.4e38"},
    };
    for (const Case& c : cases) {
        const auto got =
            collection::raised_value(c.value, *collection::read_percent(c.percent).value);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(got.value) << got.refusal;
            continue;
        }
        EXPECT_FALSE(got.value) << c.value << " " << c.percent;
        EXPECT_NE(got.refusal.find(c.refusal), std::string::npos) << got.refusal;
    }
}

TEST(RevaluePercent, ReadsAPercentageWithAtMostFourDecimals) {
    const std::map<std::string, std::int64_t> read = {
        {"10", 100000},     {"-7.5", -75000},       {"+2.25", 22500}, {".5", 5000}, {"10.", 100000},
        {"-100", -1000000}, {"100000", 1000000000}, {"0.0001", 1},    {"-0", 0},
    };
    for (const auto& [text, expected] : read) {
        const auto p = collection::read_percent(text);
        ASSERT_TRUE(p.value) << text;
        EXPECT_EQ(p.value->ten_thousandths, expected) << text;
    }
    for (const char* text : {"", "-", ".", "+", "1e3", "10%", "1.23456", "-100.0001", "100000.0001",
                             "1,5", " 10", "0x10", "nan", "1000000"}) {
        EXPECT_FALSE(collection::read_percent(text).value) << text;
    }
}

TEST(RevalueGrades, OneGradeARangeOrAny) {
    struct Case {
        const char* cell;
        GradeChoice::Kind kind;
        const char* takes;    // stored grades it takes, ";" between
        const char* refuses;  // and some it does not
    } cases[] = {
        {"", GradeChoice::Kind::any, "45;  ;7 ", ""},
        {"65", GradeChoice::Kind::one, "65", "64;66;  "},
        {"MS-65", GradeChoice::Kind::one, "65", "64"},
        {"g6", GradeChoice::Kind::one, "06", "6 ;60"},
        {"5", GradeChoice::Kind::one, "05", "5 "},
        {"60-64", GradeChoice::Kind::range, "60;62;64", "59;65;  ;6 ;AB"},
        {"MS60-MS64", GradeChoice::Kind::range, "60;64", "59;65"},
        {"MS-60-MS-64", GradeChoice::Kind::range, "60;64", "65"},
        {" 1-3 ", GradeChoice::Kind::range, "01;03", "04;00"},
        {"40-40", GradeChoice::Kind::range, "40", "39;41"},
    };
    const auto split = [](std::string s) {
        std::vector<std::string> out;
        for (std::size_t at; !s.empty(); s.erase(0, at == std::string::npos ? s.size() : at + 1)) {
            at = s.find(';');
            out.push_back(s.substr(0, at));
        }
        return out;
    };
    for (const Case& c : cases) {
        const auto g = collection::read_grade_choice(c.cell);
        ASSERT_TRUE(g.value) << c.cell << ": " << g.refusal;
        EXPECT_EQ(g.value->kind, c.kind) << c.cell;
        for (const std::string& s : split(c.takes))
            EXPECT_TRUE(g.value->takes(s)) << c.cell << " " << s;
        for (const std::string& s : split(c.refuses))
            EXPECT_FALSE(g.value->takes(s)) << c.cell << " " << s;
    }
    const std::map<std::string, std::string> refused = {
        {"64-60", "the lower grade goes first"},
        {"MS20", "20 is in the VF band"},
        {"MINT", "one grade such as MS65, a range such as 60-64"},
        {"60-75", "a range such as 60-64"},
        {"60-", "a range such as 60-64"},
    };
    for (const auto& [cell, why] : refused) {
        const auto g = collection::read_grade_choice(cell);
        EXPECT_FALSE(g.value) << cell;
        EXPECT_NE(g.refusal.find(why), std::string::npos) << cell << ": " << g.refusal;
    }
}

// A small collection: two files of one description, one of another, records that differ in
// date, variety, grade and blankness; bytes past each file's count that must survive.
class RevaluePlanTest : public ::testing::Test {
  public:
    RevaluePlanTest() {
        set({description(5, "FIVE CENTS", "JEFFERSON", 5, "1938", "000005A1"),
             description(1, "FIVE CENTS", "JEFFERSON", 5, "1938", "000005A2"),
             description(1, "FIVE CENTS", "BUFFALO", 5, "1913", "000005B1")},
            {{"000005A1",
              {coin("1942-D", "", "45", 1, 4.5f, 1), coin("1942-D", "", "63", 2, 10, 1),
               coin("1942-D", "WARTIME", "45", 1, 6, 1), coin(" 1942-D", "", "45", 1, 4.5f, 1),
               coin("1943", "", "60", 1, 2.675f, 1), coin("1999", "PAST COUNT", "", 1, 7, 1)}},
             {"000005A2", {coin("1942-D", "", "45", 3, 4.5f, 1)}},
             {"000005B1", {coin("1936", "", "40", 1, 3, 1)}}});
    }
    void set(std::vector<data::FileDescription> master,
             const std::map<std::string, std::vector<data::CoinRecord>>& records) {
        c.master = std::move(master);
        files.clear();
        for (const auto& [name, recs] : records) {
            for (const auto& r : recs) {
                const auto b = r.encode();
                files[name].insert(files[name].end(), b.begin(), b.end());
            }
        }
        c.read_file = [this](const std::string& name) {
            const auto found = files.find(name);
            return found == files.end() ? std::vector<std::uint8_t>() : found->second;
        };
    }
    static PriceRow row(long line, std::string file, std::string date, float value,
                        std::string variety = "", std::string grade = "") {
        PriceRow r;
        r.line = line;
        r.file = std::move(file);
        r.date = std::move(date);
        r.value = value;
        r.variety = std::move(variety);
        r.grade = *collection::read_grade_choice(grade).value;
        return r;
    }
    static PriceRow described(long line, std::string denomination, std::string series,
                              std::string date, float value, std::string grade = "") {
        PriceRow r = row(line, "", std::move(date), value, "", std::move(grade));
        r.denomination = std::move(denomination);
        r.series = std::move(series);
        return r;
    }
    // "FILE#N=VALUE" of each change, in order.
    static std::vector<std::string> changes(const collection::RevaluePlan& p) {
        std::vector<std::string> out;
        for (const auto& ch : p.changes)
            out.push_back(ch.file + "#" + std::to_string(ch.record) + "=" +
                          collection::money_text(ch.value));
        return out;
    }
    std::string reported() const {
        std::string s;
        for (const auto& p : problems.reported())
            s += std::to_string(p.line) + ":" + p.column + ":" + p.reason + "\n";
        return s;
    }
    static std::string notes(const collection::RevaluePlan& p) {
        std::string s;
        for (const auto& n : p.unmatched) s += std::to_string(n.line) + ":" + n.reason + "\n";
        return s;
    }

    collection::RevalueCollection c;
    std::map<std::string, std::vector<std::uint8_t>> files;
    collection::ImportProblems problems;
};

using Changes = std::vector<std::string>;

TEST_F(RevaluePlanTest, RowsMatchByFileOrDescriptionDateVarietyAndGrade) {
    struct Case {
        const char* what;
        std::vector<PriceRow> rows;
        Changes expected;
    } cases[] = {
        {"a file and a date: every variety and grade, the blank record left",
         {row(2, "000005A1", "1942-D", 5)},
         {"000005A1#1=5.00", "000005A1#2=5.00", "000005A1#3=5.00"}},
        {"a description matches every file of it",
         {described(2, "FIVE CENTS", "JEFFERSON", "1942-D", 5, "45")},
         {"000005A1#1=5.00", "000005A1#3=5.00", "000005A2#1=5.00"}},
        {"texts compared without trailing blanks",
         {described(2, "FIVE CENTS  ", "JEFFERSON ", "1942-D  ", 5, "MS-63")},
         {"000005A1#2=5.00"}},
        {"a variety", {row(2, "000005A1", "1942-D", 8, "WARTIME")}, {"000005A1#3=8.00"}},
        {"a range", {row(2, "000005A1", "1942-D", 8, "", "60-64")}, {"000005A1#2=8.00"}},
        {"a value equal to the stored one is no change",
         {row(2, "000005A1", "1942-D", 10, "", "63")},
         {}},
        {"two rows of one value for a record agree",
         {row(2, "000005A1", "1942-D", 5), described(3, "FIVE CENTS", "JEFFERSON", "1942-D", 5)},
         {"000005A1#1=5.00", "000005A1#2=5.00", "000005A1#3=5.00", "000005A2#1=5.00"}},
        {"rows for different records",
         {row(2, "000005A1", "1942-D", 5, "", "63"), row(3, "000005A1", "1942-D", 7, "", "45")},
         {"000005A1#1=7.00", "000005A1#2=5.00", "000005A1#3=7.00"}},
        {"a record past the count is not the file's", {row(2, "000005A1", "1999", 1)}, {}},
        {"case as stored", {row(2, "000005A1", "1942-d", 1)}, {}},
    };
    for (const Case& k : cases) {
        problems = {};
        const auto plan = collection::plan_price_list(c, k.rows, problems);
        EXPECT_EQ(reported(), "") << k.what;
        EXPECT_EQ(changes(plan), k.expected) << k.what;
    }
}

TEST_F(RevaluePlanTest, RowsThatMatchNothingAreNotedAndWrongOnesRefused) {
    const auto plan = collection::plan_price_list(
        c,
        {row(2, "000005A9", "1942-D", 1), described(3, "FIVE CENTS", "SHIELD", "1866", 1),
         row(4, "000005A1", "1950", 1), row(5, "000005B1", "1936", 1, "", "41-50"),
         row(6, "000005A2", "1942-D", 9)},
        problems);
    EXPECT_EQ(notes(plan),
              "2:no description names 000005A9\n"
              "3:no coin file is described as FIVE CENTS SHIELD\n"
              "4:matches no record\n"
              "5:matches no record\n");
    EXPECT_EQ(changes(plan), Changes{"000005A2#1=9.00"});
    EXPECT_EQ(reported(), "");

    PriceRow wrong = row(7, "000005B1", "1936", 1);
    wrong.denomination = "FIVE CENTS";
    wrong.series = "JEFFERSON";
    collection::plan_price_list(c, {wrong}, problems);
    EXPECT_EQ(reported(),
              "7:series:\"JEFFERSON\" is not the description of 000005B1 (\"BUFFALO\")\n");
}

TEST_F(RevaluePlanTest, ARecordTwoRowsGiveDifferentValuesIsRefusedWithBothLines) {
    collection::plan_price_list(
        c,
        {row(2, "000005A1", "1942-D", 5), row(3, "000005A1", "1942-D", 6, "", "40-50"),
         described(4, "FIVE CENTS", "JEFFERSON", "1942-D", 5)},
        problems);
    // Line 3 meets line 2 on records 1 and 3: said once for the pair.
    EXPECT_EQ(reported(),
              "3:value:000005A1 #1 1942-D is matched by line 2 too, with another value (5.00 "
              "there, 6.00 here)\n");
    EXPECT_EQ(problems.count(), 1u);
}

TEST_F(RevaluePlanTest, FilesWithDamageAreRefusedNotChanged) {
    c.master[0].record_count = -3;
    collection::plan_price_list(c, {row(2, "000005A1", "1942-D", 5)}, problems);
    EXPECT_EQ(reported(), "0::000005A1 has a damaged record count (-3); see quarvel check\n");

    problems = {};
    c.master[0].record_count = 5;
    c.master.push_back(description(1, "DIME", "MERCURY", 10, "1916", "000005A2"));
    collection::plan_percent(c, Percent{100000}, {}, problems);
    EXPECT_EQ(reported(), "0::000005A2 is named by two descriptions; see quarvel check\n");

    problems = {};
    c.master.pop_back();
    auto& bytes = files["000005B1"];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bytes.data() + 32, &nan, 4);  // the value of record 1
    collection::plan_percent(c, Percent{100000}, {{"000005B1"}, {}, {}}, problems);
    EXPECT_EQ(reported(),
              "0::000005B1 #1 1936: its value is not a finite number; see quarvel check\n");
}

TEST_F(RevaluePlanTest, APercentageChangesTheChosenFilesAndWhatTheReportShows) {
    struct Case {
        const char* what;
        const char* percent;
        collection::PercentSelection chosen;
        Changes expected;
        const char* problem;
    } cases[] = {
        {"every file; 2.675 is shown as 2.68 before and after, and kept", "0", {}, {}, ""},
        {"every file",
         "10",
         {},
         {"000005A1#1=4.95", "000005A1#2=11.00", "000005A1#3=6.60", "000005A1#5=2.94",
          "000005A2#1=4.95", "000005B1#1=3.30"},
         ""},
        {"by file", "-10", {{"000005B1", "000005B1"}, {}, {}}, {"000005B1#1=2.70"}, ""},
        {"by denomination and series",
         "100",
         {{}, "FIVE CENTS", "JEFFERSON"},
         {"000005A1#1=9.00", "000005A1#2=20.00", "000005A1#3=12.00", "000005A1#5=5.35",
          "000005A2#1=9.00"},
         ""},
        {"a file not described",
         "10",
         {{"000005B1", "NOSUCH"}, {}, {}},
         {"000005B1#1=3.30"},
         "0::--file NOSUCH: no description names this coin file\n"},
        {"no file of a description",
         "10",
         {{}, "DIME", {}},
         {},
         "0::no coin file is described as DIME\n"},
    };
    for (const Case& k : cases) {
        problems = {};
        const auto plan = collection::plan_percent(c, *collection::read_percent(k.percent).value,
                                                   k.chosen, problems);
        EXPECT_EQ(reported(), k.problem) << k.what;
        EXPECT_EQ(changes(plan), k.expected) << k.what;
    }
}

TEST_F(RevaluePlanTest, APercentageWithAResultBelowZeroRefusesTheRunNamingTheRecord) {
    files["000005B1"].clear();
    const auto b = coin("1936", "", "40", 1, -2, 1).encode();
    files["000005B1"].assign(b.begin(), b.end());
    collection::plan_percent(c, Percent{100000}, {}, problems);
    EXPECT_EQ(reported(), "0::000005B1 #1 1936: -2.00 would be -2.20, below 0\n");
}

TEST_F(RevaluePlanTest, PlansTheTotalsAndOnlyTheValueBytesOfChangedRecords) {
    const auto plan = collection::plan_price_list(c, {row(2, "000005A1", "1943", 3)}, problems);
    ASSERT_EQ(plan.files.size(), 1u);
    const auto& f = plan.files[0];
    EXPECT_EQ(f.name, "000005A1");
    const std::vector<std::uint8_t>& before = files["000005A1"];
    ASSERT_EQ(f.bytes.size(), before.size());  // the record past the count kept
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < f.bytes.size(); ++i) {
        if (f.bytes[i] != before[i]) differ.push_back(i);
    }
    // Record 5's value (bytes 32 to 35 of it), nothing else.
    for (std::size_t i : differ) {
        EXPECT_GE(i, 4 * data::coin_record_size + 32);
        EXPECT_LT(i, 4 * data::coin_record_size + 36);
    }
    EXPECT_FALSE(differ.empty());
    // 4.5 + 20 + 6 + 4.5 (the blank record still counts) + 2.675, then 13.5 and 3.
    EXPECT_EQ(collection::money_text(plan.before.value), "54.18");
    EXPECT_EQ(collection::money_text(plan.after.value), "54.50");
}

}  // namespace
}  // namespace quarvel::testing
