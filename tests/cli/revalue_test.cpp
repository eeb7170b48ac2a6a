// quarvel revalue: what the dry run and the real run say and write, the price lists and
// command lines refused with nothing written, notes for rows that match nothing, and the lock.
#include "cli/revalue.h"

#include <CLI/CLI.hpp>

#include "cli/cli_fixture.h"
#include "cli/export.h"
#include "data/collection_change.h"
#include "data/directory_lock.h"
#include "data/failure.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

class RevalueTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(3, "FIVE CENTS", "JEFFERSON", 5, "1938", "000005A1"),
                      description(1, "FIVE CENTS", "JEFFERSON", 5, "1938", "000005A2"),
                      description(1, "DIME", "MERCURY", 10, "1916", "000010A1")});
        write_coins("000005A1", {coin("1942-D", "", "45", 1, 4.5f, 1),
                                 coin("1942-D", "WARTIME", "63", 1, 10, 1),
                                 coin("1943", "", "60", 2, 2.675f, 1)});
        write_coins("000005A2", {coin("1942-D", "", "45", 1, 4.5f, 1)});
        write_coins("000010A1", {coin("1916-D", "", "06", 1, 900, 1)});
    }
    int revalue(cli::RevalueOptions o, const std::string& csv = "") {
        in.clear();
        in.str(csv);
        if (!o.percent) o.input = "-";
        cli::Context job = context();
        job.command = "revalue";
        return cli::run_revalue(job, o);
    }
    static cli::RevalueOptions percent(std::string p) {
        cli::RevalueOptions o;
        o.percent = std::move(p);
        return o;
    }
    static cli::RevalueOptions dry_run() {
        cli::RevalueOptions o;
        o.dry_run = true;
        return o;
    }
    std::string values() {
        std::ostringstream csv;
        cli::Context job{dir.string(), fs, csv, err, &in};
        EXPECT_EQ(cli::run_export(job, {}), 0);
        std::string found;
        std::istringstream lines(csv.str());
        for (std::string line; std::getline(lines, line);) {
            // file, ..., record, date, ..., value: the columns that show a change.
            std::vector<std::string> f;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
            if (f.size() >= 12 && f[0] != "file") found += f[0] + "#" + f[5] + "=" + f[11] + " ";
        }
        return found;
    }
};

const std::string prices =
    "denomination,series,date,variety,grade,value\n"
    "FIVE CENTS,JEFFERSON,1942-D,,EF-45,5.25\n"
    "FIVE CENTS,JEFFERSON,1942-D,WARTIME,60-64,12\n"
    "FIVE CENTS,JEFFERSON,1950,,,1\n";

TEST_F(RevalueTest, TheDryRunListsTheChangesAndTotalsAndTheRunMakesThem) {
    const auto before = snapshot();
    ASSERT_EQ(revalue(dry_run(), prices), 0) << err.str();
    const std::string changes =
        "000005A1 #1 1942-D 45: 4.50 -> 5.25\n"
        "000005A1 #2 1942-D WARTIME 63: 10.00 -> 12.00\n"
        "000005A2 #1 1942-D 45: 4.50 -> 5.25\n"
        "value report total: 924.35 -> 927.85\n";
    EXPECT_EQ(out.str(), changes + "3 values would change; nothing written (--dry-run)\n");
    EXPECT_EQ(err.str(), "-:4: note: matches no record\n");
    EXPECT_EQ(snapshot(), before);

    ASSERT_EQ(revalue({}, prices), 0) << err.str();
    EXPECT_EQ(out.str(), changes + "3 values changed in " + dir.string() + "\n");
    EXPECT_EQ(values(),
              "000005A1#1=5.25 000005A1#2=12 000005A1#3=2.675 000005A2#1=5.25 000010A1#1=900 ");
    // Run again, it finds nothing to change and writes nothing.
    const auto after = snapshot();
    ASSERT_EQ(revalue({}, prices), 0) << err.str();
    EXPECT_EQ(out.str(),
              "value report total: 927.85 -> 927.85\n0 values changed in " + dir.string() + "\n");
    EXPECT_EQ(snapshot(), after);
}

TEST_F(RevalueTest, APercentageOfChosenFiles) {
    cli::RevalueOptions o = percent("-10");
    o.denomination = "FIVE CENTS";
    o.series = "JEFFERSON";
    ASSERT_EQ(revalue(o), 0) << err.str();
    EXPECT_EQ(values(),
              "000005A1#1=4.05 000005A1#2=9 000005A1#3=2.41 000005A2#1=4.05 000010A1#1=900 ");
    o = percent("10");
    o.files = {"000010A1"};
    ASSERT_EQ(revalue(o), 0) << err.str();
    EXPECT_EQ(out.str(),
              "000010A1 #1 1916-D 06: 900.00 -> 990.00\nvalue report total: 921.92 -> "
              "1011.92\n1 value changed in " +
                  dir.string() + "\n");
}

TEST_F(RevalueTest, BadPriceListsAreRefusedWithNothingWritten) {
    const std::string head = "file,date,grade,value\n";
    struct Case {
        std::string csv;
        std::string says;
    } cases[] = {
        {"file,date,varity,value\n000005A1,1942-D,X,1\n",
         "-:1: column varity: not a column of a price list"},
        {"file,date,grade\n", "-:1: column value: missing from the header"},
        {"date,value\n", "-:1: column file: missing from the header, and no denomination"},
        {"denomination,date,value\n", "-:1: column file: missing from the header"},
        {head + "000005A1,1942-D,MINT,1\n",
         "-:2: column grade: \"MINT\": one grade such as MS65, a range such as 60-64"},
        {head + "000005A1,1942-D,MS20,1\n", "-:2: column grade: \"MS20\": 20 is in the VF band"},
        {head + "000005A1,1942-D,,-3\n", "-:2: column value: \"-3\": a value is 0 or more"},
        {head + "000005A1,1942-D,,\"12,50\"\n",
         "-:2: column value: \"12,50\": use a point for decimals"},
        {head + "000005A1,1942-D,,$3\n",
         "-:2: column value: \"$3\": write the number without a currency sign"},
        {head + "../COINMSTR,1942-D,,1\n", "-:2: column file: \"../COINMSTR\" is not a plain"},
        {head + "\" 00005A1\",1942-D,,1\n", "-:2: column file: \" 00005A1\" is not a plain"},
        {head + "\"00005A1 \",1942-D,,1\n", "-:2: column file: \"00005A1 \" is not a plain"},
        {head + "000005A1,,,1\n", "-:2: column date: empty"},
        {head + ",1942-D,,1\n", "-:2: column file: empty: name the coin file, or its"},
        {head + "000005A1,1942-D,,1,2\n", "-:2: the row has 5 fields, the header 4"},
        {head + "000005A1,1942-D-LONGER,,1\n", "-:2: column date: longer than 8 characters"},
        {head + "000005A1,\"1942-D,,1\n", "malformed CSV"},
        {head + "000005A1,1942-D,45,5\n,,,\n000005A1,1942-D,,6\n",
         "-:4: column value: 000005A1 #1 1942-D is matched by line 2 too, with another value "
         "(5.00 there, 6.00 here)"},
        {"file,series,date,value\n000005A1,BUFFALO,1942-D,1\n",
         "-:2: column series: \"BUFFALO\" is not the description of 000005A1 (\"JEFFERSON\")"},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(revalue({}, c.csv), cli::status::data_error) << c.csv;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.csv << err.str();
        EXPECT_NE(err.str().find("; nothing written\n"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << c.csv;
        EXPECT_EQ(snapshot(), before) << c.csv;
    }
}

TEST_F(RevalueTest, APercentageThatGoesTooFarIsRefusedNamingTheRecord) {
    write_coins("000010A1", {coin("1916-D", "", "06", 1, 3e38f, 1)});
    const auto before = snapshot();
    EXPECT_EQ(revalue(percent("20")), cli::status::data_error);
    EXPECT_NE(err.str().find("quarvel revalue: 000010A1 #1 1916-D: "
                             "300000000000000000000000000000000000000.00 would be "
                             "360000000000000000000000000000000000000.00, more than 3.4e38"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RevalueTest, CommandLinesThatAskTheWrongThingAreUsageErrors) {
    struct Case {
        cli::RevalueOptions o;
        std::string says;
    };
    cli::RevalueOptions both = percent("10");
    both.input = "prices.csv";
    cli::RevalueOptions file_without = {};
    file_without.input = "prices.csv";
    file_without.files = {"000005A1"};
    cli::RevalueOptions file_and_denomination = percent("10");
    file_and_denomination.files = {"000005A1"};
    file_and_denomination.denomination = "DIME";
    cli::RevalueOptions series_alone = percent("10");
    series_alone.series = "MERCURY";
    const Case cases[] = {
        {{}, "name a price list (CSV), or give --percent P"},
        {both, "a price list or --percent P, not both"},
        {file_without, "--file, --denomination and --series go with --percent"},
        {file_and_denomination, "choose by --file or by --denomination, not both"},
        {series_alone, "--series goes with --denomination"},
        {percent("10%"), "--percent 10%: a number from -100 to 100000"},
        {percent("-150"), "--percent -150: a number from -100 to 100000"},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        cli::Context job = context();
        job.command = "revalue";
        EXPECT_EQ(cli::run_revalue(job, c.o), cli::status::usage) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RevalueTest, ANegativePercentageIsAValueOnTheCommandLine) {
    CLI::App app;
    CLI::App* sub = app.add_subcommand("revalue");
    const cli::Run run = cli::setup_revalue(*sub);
    app.parse("revalue --dry-run --file 000010A1 --percent -7.5", false);
    cli::Context job = context();
    ASSERT_EQ(run(job), 0) << err.str();
    EXPECT_EQ(out.str(),
              "000010A1 #1 1916-D 06: 900.00 -> 832.50\nvalue report total: 924.35 -> "
              "856.85\n1 value would change; nothing written (--dry-run)\n");
}

TEST_F(RevalueTest, AChangeCutShortIsFinishedBeforeTheCollectionIsRead) {
    // A committed change whose new 000010A1 (worth 1000) was not yet renamed into place.
    const auto b = coin("1916-D", "", "06", 1, 1000, 1).encode();
    write_bytes(dir / "COINMSTR.J1", std::string(b.begin(), b.end()));
    write_bytes(dir / "COINMSTR.JNL", data::sealed_journal("put 1 COINMSTR.J1 000010A1\n") +
                                          std::string(data::journal_commit_mark));
    cli::RevalueOptions o = percent("10");
    o.files = {"000010A1"};
    o.dry_run = true;
    ASSERT_EQ(revalue(o), 0) << err.str();
    EXPECT_EQ(err.str(),
              "quarvel revalue: finished a change that was cut short after it was made\n");
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "000010A1 #1 1916-D 06: 1000.00 -> 1100.00");
    EXPECT_FALSE(std::filesystem::exists(dir / "COINMSTR.JNL"));
    EXPECT_FALSE(std::filesystem::exists(dir / "COINMSTR.J1"));
}

TEST_F(RevalueTest, AFolderInUseIsLeftAlone) {
    const auto before = snapshot();
    {
        auto lock = data::lock_directory(dir.string());
        EXPECT_EQ(revalue(percent("10")), cli::status::in_use);
    }
    EXPECT_EQ(snapshot(), before);
    // A description that names no plain file refuses the run rather than skipping it.
    write_master({description(1, "DIME", "MERCURY", 10, "1916", "../X")});
    EXPECT_EQ(revalue(percent("10")), cli::status::data_error);
    EXPECT_NE(err.str().find("\"../X\", which is not a plain coin-file name"), std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace quarvel::testing
