// The diff of two collection states: files by name, records by their contents, a sort as one
// line, and the rows behind the lines.
#include "collection/collection_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "collection/states.h"

namespace quarvel::testing {
namespace {

using collection::DiffKind;
using Lines = std::vector<std::string>;

Lines lines_of(const State& older, const State& newer) {
    return collection::diff_lines(collection::diff_snapshots(older.snapshot(), newer.snapshot()));
}

data::CoinRecord blanked(data::CoinRecord r) {
    r.date.assign(" " + r.date.trimmed());
    return r;
}

TEST(CollectionDiff, LinesForEachKindOfChange) {
    const auto jeff = [](std::vector<data::CoinRecord> r) {
        State s;
        s.file("000005A1", "FIVE CENTS", "JEFFERSON", r);
        return s;
    };
    const data::CoinRecord a = coin("1938", "", "60", 1, 0.5f, 0.25f);
    const data::CoinRecord b = coin("1939-D", "", "63", 1, 2.0f, 1.0f);
    const data::CoinRecord war = coin("1942-D", "JEFFERSON", "65", 1, 45.0f, 3.0f);
    data::CoinRecord war_cheaper = war;
    war_cheaper.value = 4.5f;
    data::CoinRecord war_retyped = war;
    war_retyped.date.assign("1942-S");
    const data::CoinRecord fresh = coin("1943-P", "", "65", 1, 4.5f, 3.0f);

    State two_files = jeff({a, b});
    two_files.file("000010A2", "DIME", "MERCURY", numbered_coins(37));
    State buffalo = jeff({a, b});
    buffalo.file("000005A2", "FIVE CENTS", "BUFFALO", numbered_coins(1));
    State renamed;
    renamed.file("000005A1", "FIVE CENTS", "WARTIME", {a, b});
    renamed.master[0].face_value = 0.35f;

    struct Case {
        const char* name;
        State older, newer;
        Lines lines;
    };
    const Case cases[] = {
        {"nothing changed", jeff({a, b, war}), jeff({a, b, war}), {}},
        {"a file added", jeff({a, b}), two_files, {"+ 000010A2  DIME MERCURY  37 records"}},
        {"a file removed", buffalo, jeff({a, b}), {"- 000005A2  FIVE CENTS BUFFALO  1 record"}},
        {"a value changed",
         jeff({a, b, war}),
         jeff({a, b, war_cheaper}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 changed",
          "000005A1  #3  1942-D  JEFFERSON  value 45.00 -> 4.50"}},
        // Moved by a sort and changed: still matched by date and variety, numbered as now.
        {"changed and moved",
         jeff({war, a, b}),
         jeff({a, b, war_cheaper}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 changed",
          "000005A1  #3  1942-D  JEFFERSON  value 45.00 -> 4.50"}},
        // Money as the value report rounds it: 2.675 in single precision is just below, and
        // shows as 2.68.
        {"an amount rounded as the report rounds it",
         jeff({a, b, coin("1942-D", "JEFFERSON", "65", 1, 2.675f, 3.0f)}),
         jeff({a, b, coin("1942-D", "JEFFERSON", "65", 1, 3.0f, 3.0f)}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 changed",
          "000005A1  #3  1942-D  JEFFERSON  value 2.68 -> 3.00"}},
        {"a date retyped in place",
         jeff({a, war, b}),
         jeff({a, war_retyped, b}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 changed",
          "000005A1  #2  1942-S  JEFFERSON  date 1942-D -> 1942-S"}},
        {"a record blanked",
         jeff({a, war, b}),
         jeff({a, blanked(war), b}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 blanked",
          "000005A1  #2  1942-D  JEFFERSON  blanked"}},
        {"added, changed and blanked at once",
         jeff({a, b, war}),
         jeff({blanked(a), b, war_cheaper, fresh, fresh}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  2 added, 1 changed, 1 blanked",
          "000005A1  #1  1938  blanked", "000005A1  #3  1942-D  JEFFERSON  value 45.00 -> 4.50",
          "000005A1  #4  1943-P  added: grade 65, quantity 1, cost 3.00, value 4.50",
          "000005A1  #5  1943-P  added: grade 65, quantity 1, cost 3.00, value 4.50"}},
        {"a record removed",
         jeff({a, war, b}),
         jeff({a, b}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 removed",
          "000005A1  #2  1942-D  JEFFERSON  removed: grade 65, quantity 1, cost 3.00, value "
          "45.00"}},
        // Equal records are told apart by how many there are, never by where they stand.
        {"duplicates on both sides",
         jeff({a, a, b, a}),
         jeff({b, a, a}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 removed",
          "000005A1  #4  1938  removed: grade 60, quantity 1, cost 0.25, value 0.50"}},
        {"one more duplicate",
         jeff({a, b}),
         jeff({a, b, a}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  1 added",
          "000005A1  #3  1938  added: grade 60, quantity 1, cost 0.25, value 0.50"}},
        {"sorted",
         jeff({war, b, a}),
         jeff({a, b, war}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  sorted, no record changed"}},
        // The file sort drops blank records and moves no other.
        {"blank records dropped",
         jeff({a, blanked(fresh), b}),
         jeff({a, b}),
         {"~ 000005A1  FIVE CENTS JEFFERSON  sorted, no record changed"}},
        {"a description changed",
         jeff({a, b}),
         renamed,
         {"~ 000005A1  FIVE CENTS WARTIME  series JEFFERSON -> WARTIME, face value 0.05 -> 0.35"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.older, c.newer), c.lines) << c.name;
}

TEST(CollectionDiff, AThousandRecordsShuffledAreOneLine) {
    std::vector<data::CoinRecord> records = numbered_coins(1000);
    // Duplicates too, so a shuffle moves equal records past each other.
    for (std::size_t i = 0; i < records.size(); i += 10) records[i + 1] = records[i];
    State older, newer;
    older.file("000005A1", "FIVE CENTS", "JEFFERSON", records);
    std::mt19937 random(23);
    std::shuffle(records.begin(), records.end(), random);
    newer.file("000005A1", "FIVE CENTS", "JEFFERSON", records);
    EXPECT_EQ(lines_of(older, newer),
              Lines{"~ 000005A1  FIVE CENTS JEFFERSON  sorted, no record changed"});

    // One record changed in the shuffled file: one change, not a thousand.
    records[500].quantity = 7;
    State changed;
    changed.file("000005A1", "FIVE CENTS", "JEFFERSON", records);
    const auto rows = collection::diff_snapshots(older.snapshot(), changed.snapshot());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].changed, 1);
    EXPECT_EQ(rows[1].kind, DiffKind::record_changed);
    EXPECT_EQ(rows[1].record, 501);
    EXPECT_EQ(rows[1].field, "quantity");
}

TEST(CollectionDiff, RowsCarryEachFieldForTheOpenFormats) {
    data::CoinRecord r = coin("1916-D", "\x82\x01L", "04", 2, 1200.0f, 800.0f);
    State older, newer;
    older.file("000010A1", "DIME  ", "MERCURY", {r});
    r.grade.assign("06");
    r.cost = 800.001f;  // equal to the cent: shown with every digit it has
    newer.file("000010A1", "DIME  ", "MERCURY", {r});
    const auto rows = collection::diff_snapshots(older.snapshot(), newer.snapshot());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, DiffKind::file_changed);
    EXPECT_TRUE(collection::is_file_row(rows[0].kind));
    EXPECT_FALSE(collection::is_file_row(rows[1].kind));
    for (const auto& row : {rows[1], rows[2]}) {
        EXPECT_EQ(row.file, "000010A1");
        EXPECT_EQ(row.description, "DIME MERCURY");
        EXPECT_EQ(row.record, 1);
        EXPECT_EQ(row.date, "1916-D");
        // Code page 437 as UTF-8, a control byte as a blank, trailing blanks cut.
        EXPECT_EQ(row.variety, "\xc3\xa9 L");
        EXPECT_EQ(row.grade, "06");
        EXPECT_EQ(row.quantity, "2");
        EXPECT_EQ(row.value, "1200.00");
    }
    EXPECT_EQ(rows[1].field, "grade");
    EXPECT_EQ(rows[1].before, "04");
    EXPECT_EQ(rows[1].after, "06");
    EXPECT_EQ(rows[2].field, "cost");
    EXPECT_EQ(rows[2].before, "800");
    EXPECT_EQ(rows[2].after, "800.001");
    EXPECT_EQ(collection::diff_lines(rows)[1],
              "000010A1  #1  1916-D  \xc3\xa9 L  grade 04 -> 06, cost 800 -> 800.001");
}

TEST(CollectionDiff, AmountsAreComparedByTheirBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    State older, newer, negative_zero;
    older.file("0001A1", "CENT", "", {coin("1909", "", "", 1, nan, 0.0f)});
    newer.file("0001A1", "CENT", "", {coin("1909", "", "", 1, nan, 0.0f)});
    negative_zero.file("0001A1", "CENT", "", {coin("1909", "", "", 1, nan, -0.0f)});
    // A value that is not a number is the same record as itself.
    EXPECT_EQ(lines_of(older, newer), Lines{});
    // The report shows both as 0.00; every digit shows they differ.
    EXPECT_EQ(lines_of(older, negative_zero),
              (Lines{"~ 0001A1  CENT  1 changed", "0001A1  #1  1909  cost 0 -> -0"}));
}

TEST(CollectionDiff, DamagedStatesCompareAsTheProgramReadsThem) {
    State older;
    older.file("0001A1", "CENT", "LINCOLN", numbered_coins(3));
    // The file cut short: its third record reads as zero bytes, a blank record.
    State cut = older;
    cut.files["0001A1"].resize(2 * data::coin_record_size);
    EXPECT_EQ(lines_of(older, cut),
              (Lines{"~ 0001A1  CENT LINCOLN  1 blanked", "0001A1  #3  1903  VARIETY 3  blanked"}));
    // Cut inside a record: the rest of it reads as zero bytes, which no text shows.
    State cut_inside = older;
    cut_inside.files["0001A1"].resize(2 * data::coin_record_size + 12);
    EXPECT_EQ(lines_of(older, cut_inside),
              (Lines{"~ 0001A1  CENT LINCOLN  1 changed",
                     "0001A1  #3  1903  VARI  variety \"VARIETY 3\" -> VARI, grade 12 -> \"\", "
                     "quantity 3 -> 0, cost 2.50 -> 0.00, value 3.25 -> 0.00"}));
    // A second description of the same file is damage, listed, and read once.
    State twice = older;
    twice.master.push_back(twice.master[0]);
    twice.master[1].variety.assign("WHEAT");
    EXPECT_EQ(lines_of(older, twice), Lines{});
    ASSERT_EQ(twice.snapshot().damage.size(), 1u);
    EXPECT_EQ(twice.snapshot().damage[0].kind, collection::DamageKind::named_twice);
    // A count that lies about a missing file: counted records, none held.
    State lying;
    lying.master.push_back(description(32767, "CENT", "LINCOLN", 0.05f, "1938", "0001A1"));
    const collection::Snapshot s = lying.snapshot();
    EXPECT_TRUE(s.files.at(0).records.empty());
    EXPECT_EQ(collection::totals_of(s).records, 32767);
    // Its records read as blank where they stood.
    EXPECT_EQ(
        lines_of(older, lying),
        (Lines{"~ 0001A1  CENT LINCOLN  3 blanked", "0001A1  #1  1901  VARIETY 1  blanked",
               "0001A1  #2  1902  VARIETY 2  blanked", "0001A1  #3  1903  VARIETY 3  blanked"}));
}

}  // namespace
}  // namespace quarvel::testing
