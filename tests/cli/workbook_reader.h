// A workbook read back as a spreadsheet program reads it: the zip's members, each sheet's
// cells with their types and number formats.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quarvel::testing {

struct Cell {
    bool text = false;
    std::string content;  // the text, or the number as written
    int style = 0;
};

struct Workbook {
    std::map<std::string, std::string> members;
    std::map<std::string, Cell> coins, series;  // by reference ("A1")
    std::vector<std::string> formats;           // the number format of each cell style
    std::string format_of(const Cell& c) const {
        return formats.at(static_cast<std::size_t>(c.style));
    }
};

// The members of a zip archive.
std::map<std::string, std::string> unzip(const std::string& bytes);
// The workbook export --format xlsx writes: its coins sheet first, its series sheet second.
Workbook read_workbook(const std::string& bytes);

}  // namespace quarvel::testing
