// The README's table of error numbers against the numbers the program can raise: the
// constants of the failure header and whatever the errno table turns a system error into.
// A number added to the program without a row, or a row left for a number that went, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/failure.h"

#ifndef QUARVEL_README
#error "QUARVEL_README names the README of the source tree (tests in CMakeLists.txt)"
#endif
#ifndef QUARVEL_FAILURE_HEADER
#error "QUARVEL_FAILURE_HEADER names src/data/failure.h of the source tree"
#endif

namespace quarvel::testing {
namespace {

std::string file_text(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Name by number of every constant in the header's `namespace error`.
std::map<int, std::string> declared_numbers() {
    const std::string header = file_text(QUARVEL_FAILURE_HEADER);
    const auto begin = header.find("namespace error {");
    const auto end = header.find("}  // namespace error", begin);
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    const std::string block = header.substr(begin, end - begin);
    static const std::regex constant(R"(constexpr\s+int\s+(\w+)\s*=\s*(\d+)\s*;)");
    std::map<int, std::string> numbers;
    for (std::sregex_iterator m(block.begin(), block.end(), constant), last; m != last; ++m) {
        EXPECT_TRUE(numbers.emplace(std::stoi((*m)[2]), (*m)[1]).second) << (*m)[0];
    }
    return numbers;
}

struct TableRow {
    int number;
    std::string line;
};

// The rows of the table under "## Error numbers", in order; a cell may hold "\|".
std::vector<TableRow> readme_rows() {
    std::istringstream readme(file_text(QUARVEL_README));
    std::string line;
    bool in_section = false, in_table = false;
    std::vector<TableRow> rows;
    static const std::regex row(R"(^\|\s*(\d+)\s*\|((?:[^|\\]|\\.)*\|){3}\s*$)");
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (in_section) break;
            in_section = line == "## Error numbers";
            continue;
        }
        if (!in_section) continue;
        if (line.rfind("| error |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0) continue;
        if (line.empty()) break;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, row)) << "not a row of four cells: " << line;
        if (!m.empty()) rows.push_back({std::stoi(m[1]), line});
    }
    return rows;
}

TEST(ErrorTable, HasARowForEveryNumberTheProgramCanRaiseAndNoOther) {
    const std::map<int, std::string> declared = declared_numbers();
    ASSERT_GE(declared.size(), 10u) << "the header's error numbers were not found";
    // The errno table gives only declared numbers, so the constants are the whole list.
    for (int e = 0; e < 4096; ++e) {
        const int n = data::error_number_for_errno(e);
        EXPECT_TRUE(declared.contains(n)) << "errno " << e << " gives error " << n;
    }

    const std::vector<TableRow> rows = readme_rows();
    std::set<int> documented;
    for (const TableRow& r : rows) {
        EXPECT_TRUE(documented.insert(r.number).second) << "a second row for " << r.number;
        EXPECT_TRUE(declared.contains(r.number))
            << "a row for " << r.number << ", which the program cannot raise: " << r.line;
    }
    for (const auto& [number, name] : declared) {
        EXPECT_TRUE(documented.contains(number))
            << "no row in the README's table of error numbers for " << number << " (" << name
            << ")";
    }
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        return a.number < b.number;
    })) << "the rows are not in the order of their numbers";
}

}  // namespace
}  // namespace quarvel::testing
