// Import: the round trip through export, every kind of bad row (nothing written), where
// rows go, and failures of the disk part way through (nothing written).
#include "cli/import.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <thread>

#include "backups/backups_folder.h"
#include "cli/cli_fixture.h"
#include "cli/export.h"
#include "data/directory_lock.h"
#include "data/file_names.h"
#include "data/places.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

const std::string header =
    "file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,"
    "quantity,value,cost\n";

class ImportTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        write_coins("000001A1", {coin("1859", "COPPER-NICKEL", "12", 3, 1.5f, 0.75f),
                                 coin("1860", "", "04", 1, 2, 1)});
    }
    std::string export_csv(const std::filesystem::path& folder, bool with_blank) {
        cli::ExportOptions o;
        o.with_blank = with_blank;
        EXPECT_EQ(cli::run_export(context(folder), o), 0) << err.str();
        return out.str();
    }
    int import_text(const std::string& csv, cli::ImportOptions o = {},
                    const std::filesystem::path& folder = {}) {
        // An earlier import may have read in to its end, and str() does not reset the stream's end
        // flag, so without clear() the next import would read nothing. The input is set to -,
        // which reads in; a test of a named file calls run_import itself. An empty folder means
        // the test's own dir.
        in.clear();
        in.str(csv);
        o.input = "-";
        cli::Context job = context(folder);
        job.command = "import";  // as the command line names it
        return cli::run_import(job, o);
    }
};

TEST_F(ImportTest, RoundTripThroughAnEmptyCollectionIsByteIdentical) {
    // The blank description gives no rows, so the copy lacks it and the exports still match. First
    // year 0697 must come back with its zero, and byte \x84, ä in code page 437, must survive the
    // trip through UTF-8.
    write_master({description(4, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  data::FileDescription::blank(),
                  description(2, "HALF DIME", "SEATED \x84 \"STARS\", LEGEND", 5, "0697", "X"),
                  description(1, "HALF CENT", "DRAPED", 0.5f, "1800", "0000005A")});
    // The line break cannot survive the CSV, since import refuses control characters in a field. X
    // is therefore compared only through the exports, not byte for byte.
    write_coins("X", {coin("1837", "NO STARS\nLINE", "70", 1, 123456.78f, 9.99f),
                      coin("1838", "", "", 2, 0, 0)});
    write_coins("0000005A", {coin("1800", "", "", 1, 20, 10)});
    // Without --with-blank record numbers run on over the gaps blank records leave, so that
    // round trip holds for a collection without them; --with-blank keeps every record.
    for (bool with_blank : {false, true}) {
        // The values sit at the ends of their types: 32767 is the largest 16-bit quantity,
        // 3.4028235e38f the largest float, 1e-45f the smallest above zero, and -0.0f must keep its
        // sign. Only the second pass gives the 1860 coin the leading blank that makes it a blank
        // record.
        write_coins("000001A1", {coin("1859", "COPPER-NICKEL", "12", 3, 1.5f, 0.75f),
                                 coin(with_blank ? " 1860" : "1860", "BLANK", "  ", 0, 0, 0),
                                 coin("1864", "L ON RIBBON", "7 ", -3, 0.1f, 3.4028235e38f),
                                 coin("1865", "", "00", 32767, 1e-45f, -0.0f)});
        const std::filesystem::path fresh = empty_collection(with_blank ? "with" : "without");
        const std::string first = export_csv(dir, with_blank);
        ASSERT_EQ(import_text(first, {}, fresh), 0) << err.str();
        EXPECT_EQ(export_csv(fresh, with_blank), first) << "with_blank " << with_blank;
        EXPECT_EQ(read_bytes(fresh / "0000005A"), read_bytes(dir / "0000005A"));
    }
}

TEST_F(ImportTest, RowsAreAppendedToDescribedFilesAndUnnamedRowsGetOneNewFile) {
    // The record column, 99 here, does not choose a place: the row becomes record 3, after the two
    // already there. Unnamed rows with the same description share one new file, so the 1933
    // quarter is record 2 of 000025A1. Such a file's name comes from the face value, 25 or .5, and
    // export works out the grade name itself: 20 gives VF.
    const std::string csv = header +
                            "000001A1,SMALL CENT,INDIAN HEAD,1,1859,99,1861,,20,,1,3,2\n"
                            ",QUARTER,WASHINGTON,25,1932,,1932,,60,,1,5,4\n"
                            ",QUARTER,WASHINGTON,25,1932,,1933,,60,,1,5,4\n"
                            ",HALF CENT,DRAPED,.5,1800,,1800,,,,1,20,10\n"
                            "NEWONE,DIME,MERCURY,10,1916,,1916,,,,1,2,1\n";
    ASSERT_EQ(import_text(csv), 0) << err.str();
    const std::string csv_out = export_csv(dir, false);
    EXPECT_NE(csv_out.find("000001A1,SMALL CENT,INDIAN HEAD,1,1859,3,1861,,20,VF,1,3,2\r\n"),
              std::string::npos)
        << csv_out;
    EXPECT_NE(csv_out.find("000025A1,QUARTER,WASHINGTON,25,1932,2,1933,"), std::string::npos)
        << csv_out;
    EXPECT_NE(csv_out.find("0000005A,HALF CENT,DRAPED,0.5,1800,1,1800,"), std::string::npos)
        << csv_out;
    EXPECT_NE(csv_out.find("NEWONE,DIME,MERCURY,10,1916,1,1916,"), std::string::npos) << csv_out;
    // The described file keeps its place; new descriptions follow in the order of the rows.
    EXPECT_LT(csv_out.find("000001A1"), csv_out.find("000025A1"));
    EXPECT_LT(csv_out.find("000025A1"), csv_out.find("0000005A"));
    EXPECT_LT(csv_out.find("0000005A"), csv_out.find("NEWONE"));
}

TEST_F(ImportTest, IntoTakesRowsWithoutDescriptionColumns) {
    cli::ImportOptions o;
    o.into = "000001A1";
    // The byte order mark is a literal of its own because the c of cost is a hex digit and would
    // join the \xBF escape. The columns come in reverse order to show that the header, not the
    // position, decides where a field goes: 1 is the cost and 3 the quantity.
    ASSERT_EQ(
        import_text("\xEF\xBB\xBF"
                    "cost,value,quantity,grade,variety,date\r\n1,2,3,,\"A, \"\"B\"\"\",1999\r\n",
                    o),
        0)
        << err.str();
    EXPECT_NE(export_csv(dir, false).find(",3,1999,\"A, \"\"B\"\"\",,,3,2,1\r\n"),
              std::string::npos);
}

TEST_F(ImportTest, EveryBadRowIsReportedAndNothingIsWritten) {
    struct Case {
        std::string row;  // after the header, or a whole input when it holds a header line
        std::string report;
    };
    const std::vector<Case> cases = {
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,190000001,,,,1,1,1\n",
         "-:2: column date: longer than 8 characters"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,123456789012345678901,,,1,1,1\n",
         "-:2: column variety: longer than 20 characters"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,0,,1,1,1\n",
         "-:2: column grade: \"0\": two digits 01 to 70, or a grade such as MS65"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,MINT,,1,1,1\n",
         "-:2: column grade: \"MINT\": two digits 01 to 70, or a grade such as MS65"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,123,,1,1,1\n",
         "-:2: column grade: \"123\": two digits 01 to 70, or a grade such as MS65"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,MS20,,1,1,1\n",
         "-:2: column grade: \"MS20\": 20 is in the VF band (20 to 39), not MS (60 to 70)"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1.5,1,1\n",
         "-:2: column quantity: \"1.5\": a whole number from -32768 to 32767"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,32768,1,1\n",
         "-:2: column quantity: \"32768\": a whole number from -32768 to 32767"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1e39,1\n",
         "-:2: column value: \"1e39\": beyond 3.4e38, the largest number single precision "
         "holds"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,nan\n",
         "-:2: column cost: \"nan\": a number such as 12.50"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,,1\n",
         "-:2: column value: \"\": a number such as 12.50"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,\"12,50\",1\n",
         "-:2: column value: \"12,50\": use a point for decimals"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,$3.00\n",
         "-:2: column cost: \"$3.00\": write the number without a currency sign"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,\u4E2D,12,,1,1,1\n",
         "-:2: column variety: text that code page 437 cannot hold"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,\xC3,12,,1,1,1\n",
         "-:2: not UTF-8: save the CSV as UTF-8"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,\xC9"
         "CU,12,,1,1,1\n",
         "-:2: not UTF-8: save the CSV as UTF-8\nquarvel import: 1 problem"},
        {"E\x1B[2J,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: holds a control character"},
        {"ABCDEFG\\H,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: \"ABCDEFG\\\\H\" is not a plain coin-file name"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,\x7F,12,,1,1,1\n",
         "-:2: column variety: holds a control character"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,\"19\n00\",,12,,1,1,1\n",
         "-:2: column date: holds a control character"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1\n",
         "-:2: the row has 12 fields, the header 13"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,19\"00,,12,,1,1,1\n", "-:2: malformed CSV"},
        {"000001A1,SMALL CENT,INDIAN HEAD,1,1859,,\"1900,,12,,1,1,1\n",
         "-:2: malformed CSV: a quoted field is not closed"},
        // Blanks pad a name in the master file, so none may start or end one.
        {"\" ABC\",SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: \" ABC\" is not a plain coin-file name"},
        {"\"ABC \",SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: \"ABC \" is not a plain coin-file name"},
        {"../X,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: \"../X\" is not a plain coin-file name"},
        {"COINMSTR,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: \"COINMSTR\" is not a plain coin-file name"},
        {"000001A1,LARGE CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column denomination: differs from the description of 000001A1 (\"SMALL CENT\")"},
        {"NEW,DIME,MERCURY,0,1916,,1916,,,,1,1,1\n",
         "-:2: column face_value: a new coin file needs a face value above 0"},
        {",DIME,MERCURY,1e1,1916,,1916,,,,1,1,1\n",
         "-:2: column face_value: a new file's name is made from the face value as written"},
        {",DIME,MERCURY,10,19160,,1916,,,,1,1,1\n",
         "-:2: column first_year: longer than 4 characters"},
        {"file,date,variety,grade,quantity,value,cost,colour\nA,1,,,1,1,1,RED\n",
         "-:1: column colour: not a column of the export"},
        {"date,variety,grade,quantity,value,cost\n1,,,1,1,1\n",
         "-:1: column file: missing from the header"},
    };
    for (const Case& c : cases) {
        const auto before = snapshot();
        const bool own_header = c.row.rfind("file,", 0) == 0 || c.row.rfind("date,", 0) == 0;
        const std::string csv = own_header ? c.row : header + c.row;
        EXPECT_EQ(import_text(csv), cli::status::data_error) << c.row;
        EXPECT_NE(err.str().find(c.report), std::string::npos) << c.row << "\n" << err.str();
        // A bad header is reported alone, not again for every row under it.
        if (own_header) {
            EXPECT_EQ(err.str().find("-:2:"), std::string::npos) << err.str();
        }
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << c.row;
        EXPECT_EQ(snapshot(), before) << c.row;
    }
}

TEST_F(ImportTest, ReportsTheFirstTwentyWithTheirLinesAndCountsTheRest) {
    std::string csv = header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,\"A\nB\",,,,1,1,1\n";
    for (int i = 0; i < 24; ++i) csv += "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,,,x,1,1\n";
    EXPECT_EQ(import_text(csv), cli::status::data_error);
    // The quoted line break makes the first bad row span lines 2 and 3.
    EXPECT_NE(err.str().find("-:2: column date: holds a control character\n-:4: column quantity"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("-:22: column quantity"), std::string::npos);
    EXPECT_EQ(err.str().find("-:23:"), std::string::npos);
    EXPECT_NE(err.str().find("... and 5 more\n"), std::string::npos);
    EXPECT_NE(err.str().find("25 problems; nothing written"), std::string::npos);
}

TEST_F(ImportTest, AFileHoldsAtMostAThousandRecords) {
    std::string csv = header;
    for (int i = 0; i < 999; ++i) csv += "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,,,1,1,1\n";
    const auto before = snapshot();
    EXPECT_EQ(import_text(csv), cli::status::data_error);
    EXPECT_NE(err.str().find("-:1000: column file: 000001A1 would hold more than 1000 records"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(snapshot(), before);
    // All rows are equally long, so the text after the header divided by 999 is one row. Cutting
    // it off leaves 998 rows and exactly 1000 records, which is allowed.
    csv.resize(csv.size() - (csv.size() - header.size()) / 999);
    EXPECT_EQ(import_text(csv), 0) << err.str();
}

TEST_F(ImportTest, DryRunChecksAndWritesNothing) {
    const auto before = snapshot();
    cli::ImportOptions o;
    o.dry_run = true;
    EXPECT_EQ(import_text(header + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n", o), 0) << err.str();
    EXPECT_EQ(out.str(),
              "would add 1 record to 000010A1 (new: DIME, MERCURY)\n1 record checked; nothing "
              "written (--dry-run)\n");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, RefusedWithNothingTouched) {
    const auto before = snapshot();
    {
        // The lock lives only in this block; held longer, it would make the following refusals
        // come out as in_use and hide their own reasons.
        auto lock = data::lock_directory(dir.string());
        EXPECT_EQ(import_text(header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,,,1,1,1\n"),
                  cli::status::in_use);
    }
    cli::ImportOptions o;
    o.input = (root / "missing.csv").string();
    EXPECT_EQ(cli::run_import(context(), o), cli::status::io_error);
    EXPECT_NE(err.str().find(": " + o.input + ": No such file or directory"), std::string::npos)
        << err.str();
    o.input = "-";
    o.into = "NOSUCH";
    EXPECT_EQ(import_text("date,variety,grade,quantity,value,cost\n", o), cli::status::data_error);
    // This coin file has no description. A row naming it is refused rather than starting a new
    // file, because the new description would take over records already there.
    write_coins("ORPHAN", {coin("1900", "", "", 1, 1, 1)});
    const auto with_orphan = snapshot();
    EXPECT_EQ(import_text(header + "ORPHAN,DIME,MERCURY,10,1916,,1916,,,,1,2,1\n"),
              cli::status::data_error);
    EXPECT_NE(err.str().find("ORPHAN exists in the folder but no description names it"),
              std::string::npos);
    EXPECT_EQ(snapshot(), with_orphan);
    std::filesystem::remove(dir / "ORPHAN");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, AOneDigitGradeIsReadAsTheScreensStoreIt) {
    // A spreadsheet saves "06" as 6; any two characters are a grade, as Add Entries takes them.
    ASSERT_EQ(import_text(header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,6,,1,1,1\n" +
                          "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1901,,99,,1,1,1\n" +
                          "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1902,,G+,,1,1,1\n"),
              0)
        << err.str();
    const std::string bytes = read_bytes(dir / "000001A1");
    ASSERT_EQ(bytes.size(), 5u * 40);
    // A coin record is 40 bytes: date 8, variety 20, grade 2, quantity 2, value 4 and cost 4, so
    // the grade starts at 28. The two old records come first, which puts the imported ones from 2
    // * 40 on.
    EXPECT_EQ(bytes.substr(2 * 40 + 28, 2), "06");
    EXPECT_EQ(bytes.substr(3 * 40 + 28, 2), "99");
    EXPECT_EQ(bytes.substr(4 * 40 + 28, 2), "G+");
}

TEST_F(ImportTest, AnImportRunTwiceIsCaughtAndWritesNothing) {
    const std::string csv = header +
                            "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1861,,VF-20,,1,3,2\n"
                            ",QUARTER,WASHINGTON,25,1932,,1932,,MS 60,,1,5,4\n"
                            ",QUARTER,WASHINGTON,25,1932,,1932,,MS 60,,1,5,4\n";
    ASSERT_EQ(import_text(csv), 0) << err.str();
    EXPECT_EQ(read_bytes(dir / "000001A1").substr(2 * 40 + 28, 2), "20");
    const auto once = snapshot();
    for (bool dry_run : {false, true}) {
        cli::ImportOptions o;
        o.dry_run = dry_run;
        EXPECT_EQ(import_text(csv, o), cli::status::data_error);
        // The rows without a file now find the file the first run made.
        EXPECT_EQ(err.str(),
                  "-:2: already in 000001A1 as record 3\n"
                  "-:3: already in 000025A1 as record 1\n"
                  "-:4: already in 000025A1 as record 1\n"
                  "quarvel import: 3 rows are already in the collection; --allow-duplicates adds "
                  "them again\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(snapshot(), once);
    }
    cli::ImportOptions o;
    o.allow_duplicates = true;
    ASSERT_EQ(import_text(csv, o), 0) << err.str();
    EXPECT_EQ(out.str(),
              "added 1 record to 000001A1\n"
              "added 2 records to 000025A1 (by its description: QUARTER, WASHINGTON)\n"
              "3 records imported into " +
                  dir.string() + "\n");
    EXPECT_EQ(read_bytes(dir / "000025A1").size(), 4u * 40);
}

TEST_F(ImportTest, RowsWithoutAFileGoWhereTheirDescriptionIs) {
    const std::string rows = header + ",SMALL CENT,INDIAN HEAD,1,1859,,1862,,,,1,3,2\n" +
                             ",SMALL CENT,INDIAN HEAD,1.0,1859,,1863,,,,1,3,2\n" +
                             ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n";
    cli::ImportOptions o;
    o.dry_run = true;
    ASSERT_EQ(import_text(rows, o), 0) << err.str();
    EXPECT_EQ(out.str(),
              "would add 2 records to 000001A1 (by its description: SMALL CENT, INDIAN HEAD)\n"
              "would add 1 record to 000010A1 (new: DIME, MERCURY)\n"
              "3 records checked; nothing written (--dry-run)\n");
    // A second file of the description: the rows cannot tell which one they belong to.
    write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A2")});
    write_coins("000001A2", {coin("1900", "", "", 1, 1, 1)});
    const auto before = snapshot();
    EXPECT_EQ(import_text(rows), cli::status::data_error);
    EXPECT_NE(err.str().find("-:2: column file: empty, and 000001A1 and 000001A2 have this "
                             "description and room for more: use the file column to choose\n"
                             "quarvel import: 1 problem; nothing written\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(snapshot(), before);
    // Named, the rows go where they are told.
    ASSERT_EQ(import_text(header + "000001A2,SMALL CENT,INDIAN HEAD,1,1859,,1862,,,,1,3,2\n"), 0)
        << err.str();
    EXPECT_EQ(read_bytes(dir / "000001A2").size(), 2u * 40);
}

TEST_F(ImportTest, ANewCoinFileNeverTakesADriveFoldersName) {
    struct Case {
        std::vector<std::string> drives;
        std::string name;
    };
    for (const Case& c :
         {Case{{"A", "B"}, "A"}, Case{{"A", "B"}, "b"}, Case{{"/media/stick", "COINS"}, "Coins"}}) {
        const auto before = snapshot();
        cli::ImportOptions o;
        o.drive_folders = c.drives;
        EXPECT_EQ(import_text(header + c.name + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n", o),
                  cli::status::data_error)
            << c.name;
        EXPECT_NE(err.str().find("-:2: column file: " + c.name + " is the name of drive "),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ImportTest, ReadsTheNamedFileThroughALinkAndNamesWhatItCannotRead) {
    const std::string csv = header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n";
    write_bytes(root / "coins.csv", csv);
    // A link is followed when it leads to the CSV, unlike a link standing where a coin file should
    // be, which a later test expects to be refused.
    std::filesystem::create_symlink(root / "coins.csv", root / "linked.csv");
    cli::ImportOptions o;
    o.input = (root / "linked.csv").string();
    EXPECT_EQ(cli::run_import(context(), o), 0) << err.str();
    EXPECT_EQ(read_bytes(dir / "000001A1").size(), 3u * 40);
    o.input = root.string();
    EXPECT_EQ(cli::run_import(context(), o), cli::status::io_error);
    EXPECT_NE(err.str().find(": " + o.input + ": Is a directory"), std::string::npos) << err.str();
}

TEST_F(ImportTest, ReadsAPipeAsItComes) {
    // A FIFO or a shell's <(...) has no offsets to read at.
    const std::filesystem::path fifo = root / "rows.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string csv = header;
    for (int i = 0; i < 900; ++i)
        csv += "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n";
    // Opening a FIFO waits for the other end, so writing on this thread before the import would
    // hang. join() must come before the thread object is destroyed, or the program is terminated.
    std::thread writer([&] {
        std::ofstream f(fifo, std::ios::binary);
        f << csv;
    });
    cli::ImportOptions o;
    o.input = fifo.string();
    const int status = cli::run_import(context(), o);
    writer.join();
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(read_bytes(dir / "000001A1").size(), 902u * 40);
}

TEST_F(ImportTest, ACoinFilePastFourGibibytesIsRefusedAndKeepsItsLength) {
    // Records past the count and a sparse tail: a length cut to 32 bits would write the
    // counted records back as zeros.
    const std::string head = read_bytes(dir / "000001A1");
    // The low 32 bits of this length are 80, so cut to 32 bits it would look like exactly the two
    // records the description counts.
    const std::uintmax_t length = (std::uintmax_t{4} << 30) + 2 * 40;
    std::filesystem::resize_file(dir / "000001A1", length);
    for (bool dry_run : {true, false}) {
        cli::ImportOptions o;
        o.dry_run = dry_run;
        EXPECT_EQ(
            import_text(header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n", o),
            cli::status::data_error);
        EXPECT_NE(err.str().find("000001A1 is longer than 2147483647 bytes; see quarvel check"),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(std::filesystem::file_size(dir / "000001A1"), length);
    }
    std::ifstream f(dir / "000001A1", std::ios::binary);
    std::string first(80, '\0');
    f.read(first.data(), 80);
    EXPECT_EQ(first, head);
}

TEST_F(ImportTest, RefusesWhatWouldMergeOrOverwriteFiles) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string rows;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"a file two descriptions name",
         [&] {
             write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                           description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
         },
         "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: 000001A1 is named by descriptions 1 and 2; nothing is added to it; "
         "see quarvel check"},
        {"a described name in other case", [] {},
         "000001a1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n",
         "-:2: column file: 000001a1 differs only by case from 000001A1, which a description "
         "names"},
        {"a name in the folder in other case", [&] { write_coins("abc", {}); },
         "ABC,DIME,MERCURY,10,1916,,1916,,,,1,1,1\n",
         "-:2: column file: ABC differs only by case from abc in the folder"},
        {"two new names in one import", [] {},
         "New,DIME,MERCURY,10,1916,,1916,,,,1,1,1\nNEW,DIME,MERCURY,10,1916,,1916,,,,1,1,1\n",
         "-:3: column file: NEW differs only by case from New, a new file of this import"},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp rewrites only COINMSTR and 000001A1, so a file planted by an earlier case, such as
        // abc, has to be removed here.
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().filename() != "COINMSTR" && e.path().filename() != "000001A1")
                std::filesystem::remove_all(e.path());
        }
        c.plant();
        const auto before = snapshot();
        EXPECT_EQ(import_text(header + c.rows), cli::status::data_error) << c.what;
        EXPECT_NE(err.str().find(c.report), std::string::npos) << c.what << "\n" << err.str();
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

// A folder that ignores case, as a FAT stick does: every name is looked up in capitals.
class CaseFoldingFileSystem : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    static std::string fold(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
        return path.substr(0, from) + data::folded_name(path.substr(from));
    }
    int open(const std::string& p) override { return ForwardingFileSystem::open(fold(p)); }
    int open_read(const std::string& p) override {
        return ForwardingFileSystem::open_read(fold(p));
    }
    int create_new(const std::string& p) override {
        return ForwardingFileSystem::create_new(fold(p));
    }
    void rename(const std::string& from, const std::string& to) override {
        ForwardingFileSystem::rename(fold(from), fold(to));
    }
    void link(const std::string& existing, const std::string& new_name) override {
        ForwardingFileSystem::link(fold(existing), fold(new_name));
    }
    void remove(const std::string& p) override { ForwardingFileSystem::remove(fold(p)); }
    bool exists(const std::string& p) override { return ForwardingFileSystem::exists(fold(p)); }
    data::FileKind kind(const std::string& p) override {
        return ForwardingFileSystem::kind(fold(p));
    }
};

TEST_F(ImportTest, OnAFolderThatIgnoresCaseNoFileTakesAnothersRecords) {
    // The folder holds only names in capitals, as a FAT medium would show them.
    write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  description(1, "DIME", "MERCURY", 10, "1916", "000010a1")});
    write_coins("000010A1", {coin("1916", "HAND NAMED", "", 1, 1, 1)});
    CaseFoldingFileSystem folding(*real_fs);
    // context() would bring the fixture's own file system, so this builds a context around folding
    // and empties the streams itself.
    const auto run = [&](const std::string& rows) {
        in.clear();
        in.str(header + rows);
        cli::ImportOptions o;
        o.input = "-";
        out.str(""), err.str("");
        return cli::run_import(cli::Context{dir.string(), folding, out, err, &in}, o);
    };
    const auto before = snapshot();
    EXPECT_EQ(run("New,DIME,ROOSEVELT,10,1946,,1946,,,,1,1,1\n"
                  "NEW,DIME,ROOSEVELT,10,1946,,1947,,,,1,1,1\n"),
              cli::status::data_error);
    EXPECT_EQ(snapshot(), before);
    // The name the rule gives steps over the one typed in small letters.
    ASSERT_EQ(run(",DIME,ROOSEVELT,10,1946,,1946,,,,1,2,1\n"), 0) << err.str();
    // The report gives the name as 000010a2, while the folding layer stores it as 000010A2, so the
    // size is read under the capital name. The hand-named coin in 000010A1 must stay the same,
    // byte for byte.
    EXPECT_NE(out.str().find("added 1 record to 000010a2"), std::string::npos) << out.str();
    EXPECT_EQ(read_bytes(dir / "000010A1"), before.at("000010A1"));
    EXPECT_EQ(read_bytes(dir / "000010A2").size(), 40u);
}

TEST_F(ImportTest, NewNamesStepOverNamesThatDifferOnlyByCase) {
    // No description names this file, yet its name counts as taken when a new one is made:
    // 000010A1 differs only by case, so 000010A2 is next. A row that itself names an undescribed
    // file is refused, but here there is another name to move on to.
    write_coins("000010a1", {coin("1900", "", "", 1, 1, 1)});
    ASSERT_EQ(import_text(header + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n"), 0) << err.str();
    EXPECT_NE(out.str().find("added 1 record to 000010A2"), std::string::npos) << out.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "000010A1"));
}

TEST_F(ImportTest, RefusesToLeaveMoreCoinFilesThanTheMasterFileSortTakes) {
    std::vector<data::FileDescription> master;
    for (int i = 0; i < 999; ++i) {
        master.push_back(
            description(0, "CENT", "S" + std::to_string(i), 1, "1900", "F" + std::to_string(i)));
    }
    // Descriptions of face value 0 are dropped by the sort and do not count.
    master.push_back(description(0, "TOKEN", "NONE", 0, "1900", "TOKEN"));
    write_master(master);
    const auto before = snapshot();
    // With 999 counted descriptions there is room for one more: two new files make 1001 and are
    // refused, one makes 1000 and passes. The two rows differ in series, so they need two files.
    const std::string two = header + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n" +
                            ",DIME,ROOSEVELT,10,1946,,1946,,,,1,2,1\n";
    EXPECT_EQ(import_text(two), cli::status::data_error);
    EXPECT_NE(err.str().find("quarvel import: would leave 1001 coin files; the master file sort "
                             "takes at most 1000\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(import_text(header + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n"), 0) << err.str();
}

TEST_F(ImportTest, NewDescriptionsFillEmptyBlankPlacesFirst) {
    data::FileDescription used_blank = data::FileDescription::blank();
    used_blank.record_count = 2;  // a blank place that still counts records is not free
    // The three new descriptions go to places 0 and 3, which are blank with no records, and then
    // to a new place 4 at the end. Place 1 is passed over, and place 2 keeps its description.
    write_master({data::FileDescription::blank(), used_blank,
                  description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  data::FileDescription::blank()});
    ASSERT_EQ(import_text(header + ",DIME,MERCURY,10,1916,,1916,,,,1,2,1\n" +
                          ",QUARTER,WASHINGTON,25,1932,,1932,,,,1,5,4\n" +
                          ",HALF,WALKING,50,1916,,1916,,,,1,9,8\n"),
              0)
        << err.str();
    const std::string m = read_bytes(dir / "COINMSTR");
    // A description is 68 bytes, with the record count in the first two, low byte first, and the
    // file name in the last 8, from 60. The explicit length 2 below keeps the zero byte in the
    // expected count.
    ASSERT_EQ(m.size(), 5u * 68);
    EXPECT_EQ(m.substr(0 * 68 + 60, 8), "000010A1");
    EXPECT_EQ(m.substr(1 * 68, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(m.substr(2 * 68 + 60, 8), "000001A1");
    EXPECT_EQ(m.substr(3 * 68 + 60, 8), "000025A1");
    EXPECT_EQ(m.substr(4 * 68 + 60, 8), "000050A1");
}

TEST_F(ImportTest, NamesInMessagesShowTheirCharacters) {
    write_master({description(1, "ECU", "LOUIS", 1, "1700",
                              "\x90"
                              "CU\\")});
    write_coins(
        "\x90"
        "CU\\",
        {coin("1700", "", "", 1, 1, 1)});
    cli::ImportOptions o;
    o.into = "\u00C9CU\\";
    ASSERT_EQ(import_text("date,variety,grade,quantity,value,cost\n1701,,,1,1,1\n", o), 0)
        << err.str();
    EXPECT_EQ(out.str(),
              "added 1 record to \u00C9CU\\\\\n1 record imported into " + dir.string() + "\n");
}

TEST_F(ImportTest, AFailureNamesItsFileWithoutItsControlBytes) {
    write_master({description(1, "ECU", "LOUIS", 1, "1700", "E\x1B[2J")});
    // Nothing exists at the link's target. Import must refuse the link itself instead of reading
    // or creating a file through it.
    std::filesystem::create_symlink(root / "elsewhere", dir / "E\x1B[2J");
    cli::ImportOptions o;
    o.into = "E\x1B[2J";
    EXPECT_EQ(import_text("date,variety,grade,quantity,value,cost\n1701,,,1,1,1\n", o),
              cli::status::io_error);
    EXPECT_NE(err.str().find("E\\x1B[2J: a link, or not a regular file"), std::string::npos)
        << err.str();
    // The escape byte must show as the four characters \x1B; printed raw, it and the [2J after it
    // would clear a terminal.
    EXPECT_EQ(err.str().find('\x1B'), std::string::npos) << err.str();
}

// A header is outside input too: a name it holds is shown, never sent to the terminal.
TEST_F(ImportTest, AHeaderNameIsShownWithoutItsControlBytes) {
    EXPECT_EQ(
        import_text("file,date,variety,grade,quantity,value,cost,E\x1B[2J\\\nA,1,,,1,1,1,X\n"),
        cli::status::data_error);
    EXPECT_NE(err.str().find("-:1: column E\\x1B[2J\\\\: not a column of the export\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find('\x1B'), std::string::npos) << err.str();
}

TEST_F(ImportTest, AMissingMasterFileNamesTheBackupBesideIt) {
    // With the master file set aside as COINMSTR.BAK, import names it and the remedy but does not
    // rename it, as the equal snapshots show.
    std::filesystem::rename(dir / "COINMSTR", dir / "COINMSTR.BAK");
    const auto before = snapshot();
    EXPECT_EQ(import_text(header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1900,,12,,1,1,1\n"),
              cli::status::io_error);
    EXPECT_NE(err.str().find("holds no COINMSTR; COINMSTR.BAK holds the last master file: "
                             "rename it to COINMSTR\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(snapshot(), before);
}

// Every file-system call of a writing import failed in turn, the backups before and after
// it included: a failure before the change is reported and leaves every file as it was; one
// in the backup after it leaves the import made, and says the backup was not.
TEST_F(ImportTest, AFullDiskAtAnyCallLeavesEveryFileAsItWas) {
    const std::string csv = header + "000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1861,,20,,1,3,2\n" +
                            ",QUARTER,WASHINGTON,25,1932,,1932,,60,,1,5,4\n";
    const std::string backups = backups::backups_folder(data::process_environment(), dir.string());
    const auto before = snapshot();
    // Each run finds the collection as it was and no backup of it.
    const auto start_again = [&] {
        std::filesystem::remove_all(backups);
        for (const auto& [name, bytes] : snapshot())
            if (!before.count(name)) std::filesystem::remove(dir / name);
        for (const auto& [name, bytes] : before) write_bytes(dir / name, bytes);
    };
    ASSERT_EQ(import_text(csv), 0) << err.str();
    const auto after = snapshot();
    long failures = 0, after_the_change = 0;
    for (long n = 1;; ++n) {
        start_again();
        fs.reset_count();
        fs.fail_call(n, ENOSPC);
        const int status = import_text(csv);
        if (!fs.fired()) {
            EXPECT_EQ(status, 0);
            break;
        }
        ++failures;
        if (status == 0) {
            EXPECT_EQ(snapshot(), after) << "call " << n;
            if (err.str().find("quarvel: no backup made: ") != std::string::npos)
                ++after_the_change;
            continue;
        }
        EXPECT_EQ(status, cli::status::io_error) << "call " << n;
        EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << "call " << n;
        EXPECT_EQ(out.str(), "") << "call " << n;
        EXPECT_EQ(snapshot(), before) << "call " << n;
    }
    fs.disarm();
    EXPECT_GT(failures, 10);
    EXPECT_GT(after_the_change, 10);
    EXPECT_EQ(snapshot(), after);
}

}  // namespace
}  // namespace quarvel::testing
