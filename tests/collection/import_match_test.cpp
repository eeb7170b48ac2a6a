// Where import's rows go: by name, or by description into the series already there; the
// rows a collection already holds; and the names no new coin file may take.
#include "collection/import_match.h"

#include <gtest/gtest.h>

#include <map>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

const data::CoinRecord held_coin = coin("1938", "", "65", 1, 4.5f, 0.25f);

class ImportMatch : public ::testing::Test {
  public:
    // The collection: each description, and its file holding `count` records, the first of
    // them held_coin.
    void collection(std::vector<data::FileDescription> master) {
        c.master = std::move(master);
        c.folder_names.clear();
        files.clear();
        for (const auto& d : c.master) {
            std::vector<data::CoinRecord> recs = numbered_coins(std::max(0, int{d.record_count}));
            if (!recs.empty()) recs.front() = held_coin;
            files[d.file_name.trimmed()] = recs;
            c.folder_names.push_back(d.file_name.trimmed());
        }
        c.read_records = [this](const std::string& name, int count) {
            reads.push_back(name);
            auto recs = files.at(name);
            recs.resize(static_cast<std::size_t>(count));
            return recs;
        };
        plan = std::make_unique<collection::ImportPlan>(c, problems);
    }
    static collection::RowDescription row(std::string denomination, std::string series,
                                          float face_value, std::string first_year) {
        collection::RowDescription d;
        d.denomination = std::move(denomination);
        d.series = std::move(series);
        d.face_value = face_value;
        d.face_value_text = std::to_string(static_cast<int>(face_value));
        d.first_year = std::move(first_year);
        return d;
    }
    // Each target with its records, "NAME:COUNT" ("?" for a new file not yet named, "+" after
    // a new file's name).
    std::vector<std::string> placed() const {
        std::vector<std::string> out;
        for (const auto& t : plan->targets()) {
            if (t->added.empty()) continue;
            out.push_back((t->name.empty() ? "?" : t->name) + (t->is_new ? "+" : "") + ":" +
                          std::to_string(t->added.size()));
        }
        return out;
    }
    std::string reported() const {
        std::string s;
        for (const auto& p : problems.reported())
            s += std::to_string(p.line) + ": " + p.column + ": " + p.reason + "\n";
        return s;
    }

    collection::ImportCollection c;
    std::map<std::string, std::vector<data::CoinRecord>> files;
    std::vector<std::string> reads;
    collection::ImportProblems problems;
    std::unique_ptr<collection::ImportPlan> plan;
};

const auto jefferson = [](int count, std::string_view name) {
    return description(count, "FIVE CENTS", "JEFFERSON", 5, "1938", name);
};
const data::CoinRecord other = coin("1950", "", "40", 1, 1, 1);

TEST_F(ImportMatch, RowsWithoutAFileGoIntoTheSeriesThatIsThere) {
    struct Case {
        const char* what;
        std::vector<data::FileDescription> master;
        collection::RowDescription row;
        int rows;
        std::vector<std::string> placed;
        std::string problem;  // the first reported, empty for none
    };
    const std::vector<Case> cases = {
        {"one match",
         {description(3, "DIME", "MERCURY", 10, "1916", "000010A1"), jefferson(2, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         2,
         {"000005A1:2"},
         ""},
        {"trailing blanks on either side",
         {description(2, "FIVE CENTS  ", "JEFFERSON", 5, "1938", "000005A1")},
         row("FIVE CENTS", "JEFFERSON   ", 5, "1938"),
         1,
         {"000005A1:1"},
         ""},
        {"case as stored",
         {jefferson(2, "000005A1")},
         row("Five Cents", "JEFFERSON", 5, "1938"),
         1,
         {"?+:1"},
         ""},
        {"another first year",
         {jefferson(2, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 5, "1939"),
         1,
         {"?+:1"},
         ""},
        {"another face value",
         {jefferson(2, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 10, "1938"),
         1,
         {"?+:1"},
         ""},
        {"two with room",
         {jefferson(2, "000005A1"), description(0, "DIME", "MERCURY", 10, "1916", "000010A1"),
          jefferson(5, "000005A3")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         3,
         {},
         "7: file: empty, and 000005A1 and 000005A3 have this description and room for more: "
         "use the file column to choose\n"},
        {"the full one passed over",
         {jefferson(1000, "000005A1"), jefferson(4, "000005A2")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         2,
         {"000005A2:2"},
         ""},
        {"every one full: the next file",
         {jefferson(1000, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         2,
         {"?+:2"},
         ""},
        {"full part way: the rest to the next file",
         {jefferson(998, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         5,
         {"000005A1:2", "?+:3"},
         ""},
        {"a damaged count is not written past",
         {jefferson(-4, "000005A1")},
         row("FIVE CENTS", "JEFFERSON", 5, "1938"),
         2,
         {},
         "7: file: 000005A1 has a damaged record count (-4); nothing is added to it\n"},
    };
    for (const Case& k : cases) {
        problems = {};
        collection(k.master);
        for (int i = 0; i < k.rows; ++i) plan->place(7 + i, "", k.row, other);
        EXPECT_EQ(placed(), k.placed) << k.what << "\n" << reported();
        EXPECT_EQ(reported(), k.problem) << k.what;
        // The one problem of a refused description is said once, not for every row.
        EXPECT_LE(problems.count(), 1u) << k.what;
    }
}

TEST_F(ImportMatch, TheNextFileKeepsTheDescriptionAndIsNamedByTheRule) {
    collection({description(1000, "FIVE CENTS", "JEFFERSON ", 5, "1938", "000005A1"),
                description(2, "DIME", "MERCURY", 10, "1916", "000010A1")});
    plan->place(2, "", row("FIVE CENTS", "JEFFERSON", 5, "1938"), other);
    plan->place(3, "", row("DIME", "ROOSEVELT", 10, "1946"), other);
    auto fs = data::make_posix_file_system();
    plan->name_new_files(*fs, "unused");
    EXPECT_EQ(placed(), (std::vector<std::string>{"000005A2+:1", "000010A2+:1"}));
    const data::FileDescription& next = plan->targets()[0]->description;
    EXPECT_EQ(next.variety, c.master[0].variety);  // as stored, its blank included
    EXPECT_EQ(next.record_count, 0);
    EXPECT_TRUE(plan->targets()[0]->by_description);
    EXPECT_FALSE(plan->targets()[1]->by_description);
    EXPECT_EQ(plan->new_files(), 2u);
    EXPECT_EQ(plan->coin_files_after(), 4u);
}

TEST_F(ImportMatch, RowsThatAreThereAlreadyAreDuplicates) {
    collection({jefferson(3, "000005A1"),
                description(1000, "DIME", "MERCURY", 10, "1916", "000010A1"),
                description(5, "DIME", "MERCURY", 10, "1916", "000010A2")});
    // Record 3 costs 0; a row costing -0 is the same as stored.
    const data::CoinRecord zero_cost = coin("1939", "", "65", 1, 4.5f, 0.0f);
    files["000005A1"][2] = zero_cost;
    data::CoinRecord negative_zero = zero_cost;
    negative_zero.cost = -0.0f;
    data::CoinRecord other_grade = held_coin;
    other_grade.grade.assign("64");
    const auto cent = row("FIVE CENTS", "JEFFERSON", 5, "1938");
    plan->place(2, "000005A1", cent, held_coin);
    plan->place(3, "000005A1", cent, held_coin);  // twice in the CSV: both are there already
    plan->place(4, "000005A1", cent, other_grade);
    plan->place(5, "", cent, negative_zero);
    plan->place(6, "000005A1", cent, other);
    plan->place(7, "000005A1", cent, other);  // equal to each other only: no duplicates
    // By description: the full file of that description is looked at too.
    plan->place(8, "", row("DIME", "MERCURY", 10, "1916"), held_coin);
    const std::vector<collection::ImportDuplicate>& d = plan->duplicates();
    ASSERT_EQ(d.size(), 4u) << reported();
    const auto is = [](const collection::ImportDuplicate& x, long line, std::string file,
                       int record) {
        return x.line == line && x.file == file && x.record == record;
    };
    EXPECT_TRUE(is(d[0], 2, "000005A1", 1));
    EXPECT_TRUE(is(d[1], 3, "000005A1", 1));
    EXPECT_TRUE(is(d[2], 5, "000005A1", 3));
    EXPECT_TRUE(is(d[3], 8, "000010A1", 1));
    EXPECT_EQ(placed(), (std::vector<std::string>{"000005A1:6", "000010A2:1"}));
    EXPECT_EQ(problems.count(), 0u);
}

TEST_F(ImportMatch, NoNewCoinFileTakesADriveFoldersName) {
    struct Case {
        std::vector<std::string> drives;
        std::string name;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{"A", "B"}, "A", true},
        {{"A", "B"}, "b", true},
        {{"A", "B"}, "C", false},
        {{"ARCHIVE", "B"}, "archive", true},
        {{"ARCHIVE", "B"}, "A", false},
        {{"/media/stick", "sub/B"}, "B", false},
        {{"/media/stick", "sub/B"}, "stick", false},
    };
    for (const Case& k : cases) {
        problems = {};
        c.drive_folders = k.drives;
        collection({jefferson(1, "000005A1")});
        plan->place(2, k.name, row("DIME", "MERCURY", 10, "1916"), other);
        EXPECT_EQ(placed().size(), k.refused ? 0u : 1u) << k.name;
        if (k.refused) {
            EXPECT_NE(reported().find("2: file: " + k.name + " is the name of drive "),
                      std::string::npos)
                << reported();
        }
    }
    // Adding to a described file of that name is no new name: check reports the clash.
    problems = {};
    c.drive_folders = {"A", "B"};
    collection({jefferson(1, "A")});
    plan->place(2, "A", row("FIVE CENTS", "JEFFERSON", 5, "1938"), other);
    EXPECT_EQ(placed(), std::vector<std::string>{"A:1"}) << reported();
    // The file-name rule steps over a drive folder's name, there or not yet made.
    problems = {};
    c.drive_folders = {"000010A1", "B"};
    collection({jefferson(1, "000005A1")});
    plan->place(2, "", row("DIME", "MERCURY", 10, "1916"), other);
    auto fs = data::make_posix_file_system();
    plan->name_new_files(*fs, "unused");
    EXPECT_EQ(placed(), std::vector<std::string>{"000010A2+:1"});
}

}  // namespace
}  // namespace quarvel::testing
