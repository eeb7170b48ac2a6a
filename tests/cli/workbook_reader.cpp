// Reading a workbook back: libarchive for the zip, regular expressions for the XML.
#include "cli/workbook_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <regex>
#include <utility>

namespace quarvel::testing {

// The members of a zip archive.
std::map<std::string, std::string> unzip(const std::string& bytes) {
    std::map<std::string, std::string> members;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        archive_read_free(a);
        ADD_FAILURE() << "not a zip archive";
        return members;
    }
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        std::string data;
        char buf[65536];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, static_cast<std::size_t>(n));
        members[archive_entry_pathname(e)] = data;
    }
    archive_read_free(a);
    return members;
}

namespace {

std::string unescape(std::string s) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                            {"&gt;", ">"},
                            {"&quot;", "\""},
                            {"&amp;", "&"}}) {
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
            s.replace(at, from.size(), to);
    }
    return s;
}

// The cells of a sheet by reference ("A1"), texts resolved through the shared strings.
std::map<std::string, Cell> cells_of(const std::string& sheet, const std::string& shared) {
    std::vector<std::string> strings;
    const std::regex si("<si>.*?<t[^>]*>(.*?)</t>.*?</si>");
    for (std::sregex_iterator it(shared.begin(), shared.end(), si), end; it != end; ++it)
        strings.push_back(unescape((*it)[1]));
    std::map<std::string, Cell> cells;
    const std::regex c("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)>(.*?)</c>");
    const std::regex style(" s=\"([0-9]+)\""), type(" t=\"([a-zA-Z]+)\"");
    const std::regex inline_text("<t[^>]*>(.*?)</t>"), value("<v>(.*?)</v>");
    for (std::sregex_iterator it(sheet.begin(), sheet.end(), c), end; it != end; ++it) {
        const std::string attributes = (*it)[2], body = (*it)[3];
        Cell cell;
        std::smatch m;
        if (std::regex_search(attributes, m, style)) cell.style = std::stoi(m[1]);
        const std::string t = std::regex_search(attributes, m, type) ? m[1].str() : "n";
        if (t == "inlineStr" || t == "str") {
            cell.text = true;
            if (std::regex_search(body, m, inline_text)) cell.content = unescape(m[1]);
        } else if (t == "s") {
            cell.text = true;
            if (std::regex_search(body, m, value)) cell.content = strings.at(std::stoul(m[1]));
        } else if (std::regex_search(body, m, value)) {
            cell.content = m[1];
        }
        cells[(*it)[1]] = cell;
    }
    return cells;
}

// The number format of each cell style: built-in 0 and 2, or one the styles define.
std::vector<std::string> number_formats(const std::string& styles) {
    std::map<int, std::string> codes = {{0, "General"}, {1, "0"}, {2, "0.00"}};
    const std::regex num_fmt("<numFmt numFmtId=\"([0-9]+)\" formatCode=\"([^\"]*)\"");
    for (std::sregex_iterator it(styles.begin(), styles.end(), num_fmt), end; it != end; ++it)
        codes[std::stoi((*it)[1])] = unescape((*it)[2]);
    std::vector<std::string> formats;
    const std::size_t from = styles.find("<cellXfs"), to = styles.find("</cellXfs>");
    const std::string xfs = styles.substr(from, to - from);
    const std::regex xf("<xf numFmtId=\"([0-9]+)\"");
    for (std::sregex_iterator it(xfs.begin(), xfs.end(), xf), end; it != end; ++it)
        formats.push_back(codes[std::stoi((*it)[1])]);
    return formats;
}

}  // namespace

Workbook read_workbook(const std::string& bytes) {
    Workbook w;
    w.members = unzip(bytes);
    const std::string& book = w.members["xl/workbook.xml"];
    // The sheets in the order the workbook lists them, coins first.
    const std::size_t coins = book.find("<sheet name=\"coins\" sheetId=\"1\"");
    const std::size_t series = book.find("<sheet name=\"series\" sheetId=\"2\"");
    EXPECT_NE(coins, std::string::npos) << book;
    EXPECT_NE(series, std::string::npos) << book;
    const std::string shared =
        w.members.count("xl/sharedStrings.xml") ? w.members["xl/sharedStrings.xml"] : "";
    w.coins = cells_of(w.members["xl/worksheets/sheet1.xml"], shared);
    w.series = cells_of(w.members["xl/worksheets/sheet2.xml"], shared);
    w.formats = number_formats(w.members["xl/styles.xml"]);
    return w;
}

}  // namespace quarvel::testing
