// Every format's columns held to the table of record columns, each read back with the tool a
// user would read it with: the CSV's first line, the JSON keys, the sqlite3 shell's column
// lists, the spreadsheet's first row, and the header import takes.
#include "collection/record_columns.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli_fixture.h"
#include "cli/export.h"
#include "cli/import.h"
#include "cli/needed.h"
#include "cli/search.h"
#include "cli/workbook_reader.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using collection::ColumnOf;
using collection::record_columns;
using collection::Written;

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : separator) + n;
    return text;
}

std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (const auto& c : record_columns) names.emplace_back(c.name);
    return names;
}

class RecordColumnsTest : public CliTest {
  protected:
    void SetUp() override {
        write_master(
            {description(2, "HALF CENT", "CLASSIC HEAD, \"LARGE\"", 0.5f, "1809", "0000005A")});
        write_coins("0000005A", {coin("1809", "", "06", 1, 12345.67f, 493.47f),
                                 coin("1810", "PLAIN", "65", 3, 20, 10)});
    }
    std::string exported(cli::ExportFormat format, const std::string& output = "") {
        cli::ExportOptions o;
        o.format = format;
        o.output = output;
        EXPECT_EQ(cli::run_export(context(), o), 0) << err.str();
        return out.str();
    }
};

std::string first_line(const std::string& text) {
    return text.substr(0, text.find("\r\n"));
}

// The keys of the first JSON line, each checked for the kind of value its column writes.
std::vector<std::string> json_keys(const std::string& lines) {
    const nlohmann::ordered_json row =
        nlohmann::ordered_json::parse(lines.substr(0, lines.find('\n')));
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) {
        keys.push_back(it.key());
        if (keys.size() > record_columns.size()) continue;
        const auto& column = record_columns[keys.size() - 1];
        SCOPED_TRACE(it.key());
        switch (column.written) {
            case Written::text:
                EXPECT_TRUE(it->is_string()) << it->dump();
                break;
            case Written::whole:
                EXPECT_TRUE(it->is_number_integer()) << it->dump();
                break;
            case Written::number:
            case Written::money:
                EXPECT_TRUE(it->is_number()) << it->dump();
                break;
        }
    }
    return keys;
}

TEST_F(RecordColumnsTest, CsvAndJsonOfExportSearchAndNeededHaveTheTablesColumns) {
    const std::string header = joined(table_names(), ",");
    EXPECT_EQ(first_line(exported(cli::ExportFormat::csv)), header);
    EXPECT_EQ(json_keys(exported(cli::ExportFormat::json)), table_names());

    for (const cli::TableFormat format : {cli::TableFormat::csv, cli::TableFormat::json}) {
        cli::SearchOptions s;
        s.text = "18";
        s.format = format;
        ASSERT_EQ(cli::run_search(context(), s), 0) << err.str();
        const std::string found = out.str();
        cli::NeededOptions n;
        n.below = "70";
        n.format = format;
        ASSERT_EQ(cli::run_needed(context(), n), 0) << err.str();
        const std::string needed = out.str();
        if (format == cli::TableFormat::csv) {
            EXPECT_EQ(first_line(found), header);
            EXPECT_EQ(first_line(needed), header);
        } else {
            EXPECT_EQ(json_keys(found), table_names());
            EXPECT_EQ(json_keys(needed), table_names());
        }
    }
}

// The database's tables: its own ids and totals around the table's columns, each with its
// SQL type, and the holdings view of the columns the table puts in it.
TEST_F(RecordColumnsTest, DatabaseTablesHoldTheTablesColumnsWithTheirTypes) {
    const std::string db = (root / "coins.db").string();
    exported(cli::ExportFormat::sqlite, db);
    const auto columns = [&](const char* table) {
        return sqlite_shell(db, std::string("SELECT name || ' ' || type || iif([notnull], ' NOT "
                                            "NULL', '') FROM pragma_table_info('") +
                                    table + "')");
    };
    std::string coin_files = "id INTEGER\n", coins = "id INTEGER\nfile_id INTEGER NOT NULL\n";
    std::vector<std::string> holdings;
    for (const auto& c : record_columns) {
        std::string& into = c.of == ColumnOf::coin_file ? coin_files : coins;
        into += std::string(c.name) + ' ' + std::string(c.sql_type) + '\n';
        if (c.in_holdings) holdings.emplace_back(c.name);
    }
    coin_files += "record_count INTEGER NOT NULL\ntotal_cost REAL\ntotal_value REAL\n";
    holdings.insert(holdings.end(), {"line_value", "line_cost"});
    EXPECT_EQ(columns("coin_files"), coin_files);
    EXPECT_EQ(columns("coins"), coins);
    EXPECT_EQ(sqlite_shell(db, "SELECT group_concat(name, ',') FROM pragma_table_info('holdings')"),
              joined(holdings, ",") + "\n");
    // Every column reads back as the row holds it, whichever table it is in.
    EXPECT_EQ(
        sqlite_shell(db, "SELECT " + joined(table_names(), ", ") +
                             " FROM coins JOIN coin_files f ON f.id = file_id WHERE "
                             "record = 2"),
        "0000005A|HALF CENT|CLASSIC HEAD, \"LARGE\"|0.5|1809|2|1810|PLAIN|65|MS|3|20.0|10.0\n");
}

// The coins sheet's first row is the table's names, nothing after them, and each cell of the
// rows below is a text or a number as its column is written.
TEST_F(RecordColumnsTest, SpreadsheetFirstRowIsTheTablesColumns) {
    const std::string file = (root / "coins.xlsx").string();
    exported(cli::ExportFormat::xlsx, file);
    const Workbook w = read_workbook(read_bytes(file));
    const auto reference = [](std::size_t column, int row) {
        return std::string(1, static_cast<char>('A' + column)) + std::to_string(row);
    };
    std::vector<std::string> header;
    for (std::size_t c = 0; w.coins.count(reference(c, 1)); ++c)
        header.push_back(w.coins.at(reference(c, 1)).content);
    EXPECT_EQ(header, table_names());
    for (std::size_t c = 0; c < record_columns.size(); ++c) {
        SCOPED_TRACE(record_columns[c].name);
        ASSERT_TRUE(w.coins.count(reference(c, 3)));
        const Cell& cell = w.coins.at(reference(c, 3));
        EXPECT_EQ(cell.text, record_columns[c].written == Written::text);
        EXPECT_EQ(w.format_of(cell),
                  record_columns[c].written == Written::money ? "0.00" : "General");
    }
}

// Import takes the export's header, and refuses one without a column it reads, as the table
// says: the coin file's columns only without --into.
TEST_F(RecordColumnsTest, ImportNeedsTheColumnsTheTableSaysItReads) {
    // No comma in a field, so that a column is left out of a row by splitting it at commas.
    write_master({description(2, "HALF CENT", "CLASSIC HEAD", 0.5f, "1809", "0000005A")});
    const std::string csv = exported(cli::ExportFormat::csv);
    const std::string rows = csv.substr(csv.find("\r\n") + 2);
    const auto import = [&](const std::string& text, bool into) {
        in.clear();
        in.str(text);
        cli::ImportOptions o;
        o.input = "-";
        o.dry_run = true;
        o.allow_duplicates = true;
        if (into) o.into = "0000005A";
        return cli::run_import(context(), o);
    };
    EXPECT_EQ(import(csv, false), 0) << err.str();
    for (std::size_t left_out = 0; left_out < record_columns.size(); ++left_out) {
        // The header and its rows without one column.
        std::string text;
        std::istringstream lines(joined(table_names(), ",") + "\r\n" + rows);
        for (std::string line; std::getline(lines, line);) {
            if (line.ends_with('\r')) line.pop_back();
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
            ASSERT_EQ(fields.size(), record_columns.size()) << line;
            fields.erase(fields.begin() + static_cast<long>(left_out));
            text += joined(fields, ",") + "\n";
        }
        for (const bool into : {false, true}) {
            const auto& column = record_columns[left_out];
            SCOPED_TRACE(std::string(column.name) + (into ? " with --into" : ""));
            const bool needed = column.read != collection::ImportRead::passed_over &&
                                (column.of == ColumnOf::record || !into);
            EXPECT_EQ(import(text, into), needed ? cli::status::data_error : 0) << err.str();
            EXPECT_EQ(err.str().find("column " + std::string(column.name) +
                                     ": missing from the header") != std::string::npos,
                      needed)
                << err.str();
        }
    }
}

}  // namespace
}  // namespace quarvel::testing
