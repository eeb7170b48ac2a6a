// A CSV field of the listings (a path, a name, a series) as written and as a CSV reader reads
// it back: quoted wherever a bare field would split, end its row or lose a blank.
#include "exchange/record_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csv_input.h"

namespace quarvel::testing {
namespace {

class Rows : public exchange::CsvRows {
  public:
    void header(long, const std::vector<std::string>& fields, bool) override {
        rows.push_back(fields);
    }
    void row(long, const std::vector<std::string>& fields) override { rows.push_back(fields); }
    void problem(long, std::string, std::string reason) override { problems.push_back(reason); }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> problems;
};

TEST(CsvField, QuotedWhereABareFieldWouldNotReadBack) {
    struct Case {
        std::string text;
        std::string field;
    } cases[] = {
        {"", ""},
        {"MORGAN 1878-CC", "MORGAN 1878-CC"},
        {"trailing ", "trailing "},
        {" BLANKED", "\" BLANKED\""},  // a tool that trims would lose the blank
        {"A, B", "\"A, B\""},
        {"say \"MS\"", "\"say \"\"MS\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"/backups/a\r\nb", "\"/backups/a\r\nb\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string written;
        exchange::append_csv_field(written, c.text);
        EXPECT_EQ(written, c.field);
        // Between two other fields of one row, it reads back as itself.
        const std::string csv = "before," + written + ",after\r\n";
        Rows read;
        EXPECT_TRUE(exchange::read_csv_rows(csv, read));
        EXPECT_TRUE(read.problems.empty()) << read.problems.front();
        const std::vector<std::vector<std::string>> one_row = {{"before", c.text, "after"}};
        EXPECT_EQ(read.rows, one_row);
    }
}

}  // namespace
}  // namespace quarvel::testing
