// The database is written in one transaction without a journal: it is a new file nobody else
// sees until the caller puts it in place.
#include "exchange/database.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/record_columns.h"
#include "collection/value_report.h"
#include "data/exit_status.h"
#include "data/failure.h"

namespace quarvel::exchange {
namespace {

// Owns the database handle and the statements, finalised on every way out. A failure names
// the output the user gave, never the scratch file or the statement that met it.
class Database {
  public:
    // `file` exists already (a fresh scratch file); `shown` is the name messages give.
    Database(const std::string& file, std::string shown) : shown_(std::move(shown)) {
        if (const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
            rc != SQLITE_OK) {
            fail(rc);
        }
    }
    ~Database() {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql) {
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            fail(rc);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr); rc != SQLITE_OK) fail(rc);
        statements_.push_back(s);
        return s;
    }
    void step(sqlite3_stmt* s) {
        if (const int rc = sqlite3_step(s); rc != SQLITE_DONE) fail(rc);
        sqlite3_reset(s);
    }
    // A file that could not be opened, written or grown fails with the system's reason: the
    // one SQLite kept for the database file (a full disk it reports without one, as a short
    // write leaves errno unset).
    [[noreturn]] void fail(int rc) {
        const int primary = rc & 0xff;
        int system = 0;
        if (db_ != nullptr) {
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_LAST_ERRNO, &system);
            if (system == 0) system = sqlite3_system_errno(db_);
        }
        if (primary == SQLITE_FULL && system == 0) system = ENOSPC;
        if (system != 0 &&
            (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
             primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
            throw output_error(system, shown_);
        }
        throw data::refusal(
            data::status::io_error,
            shown_ + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    }

  private:
    std::string shown_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The number the CSV shows (12345.67), not the float widened (12345.669921875), so a query
// needs no ROUND() to read it.
void bind_real(sqlite3_stmt* s, int column, float value) {
    if (std::isfinite(value)) {
        sqlite3_bind_double(s, column, collection::decimal_double(value));
    } else {
        sqlite3_bind_null(s, column);
    }
}

void bind_money(sqlite3_stmt* s, int column, float value) {
    if (std::isfinite(value)) {
        sqlite3_bind_double(s, column, collection::money_figure(value));
    } else {
        sqlite3_bind_null(s, column);
    }
}

// A column of the table as the database holds it. A text is bound where it is, without a
// copy: it must stay as it is until the row is stepped.
void bind_cell(sqlite3_stmt* s, int at, const Cell& cell, std::string_view text) {
    switch (cell.column.written) {
        case collection::Written::text:
            sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            return;
        case collection::Written::whole:
            sqlite3_bind_int64(s, at, cell.value.whole);
            return;
        case collection::Written::number:
        case collection::Written::money:
            bind_real(s, at, cell.value.number);
            return;
    }
}

// The record columns of the table go in coins, the coin file's in coin_files, each beside
// the columns that are the database's own: the ids and the file's count and totals.
std::string table_sql(const char* name, const char* own_first, collection::ColumnOf of,
                      const char* own_last) {
    std::string sql = std::string("CREATE TABLE ") + name + " (\n" + own_first;
    for (const collection::RecordColumn& c : collection::record_columns) {
        if (c.of != of) continue;
        sql += ",\n    ";
        sql += c.name;
        sql += ' ';
        sql += c.sql_type;
    }
    return sql + own_last + "\n);\n";
}

// One line a holding: the table's columns that show it, with what each line is worth and
// cost, kept to lines of 90 characters.
std::string holdings_sql() {
    std::vector<std::string> items;
    for (const collection::RecordColumn& c : collection::record_columns) {
        if (!c.in_holdings) continue;
        items.push_back((c.of == collection::ColumnOf::coin_file ? "f." : "c.") +
                        std::string(c.name));
    }
    items.emplace_back("c.quantity * c.value AS line_value");
    items.emplace_back("c.quantity * c.cost AS line_cost");
    std::string sql = "CREATE VIEW holdings AS\n";
    std::string line = "    SELECT";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        if (line.size() + 1 + item.size() > 90) {
            sql += line + '\n';
            line = "          ";
        }
        line += ' ' + item;
    }
    return sql + line + "\n    FROM coins c JOIN coin_files f ON f.id = c.file_id;\n";
}

std::string schema() {
    return "\n" +
           table_sql("coin_files", "    id INTEGER PRIMARY KEY", collection::ColumnOf::coin_file,
                     ",\n    record_count INTEGER NOT NULL,\n    total_cost REAL,\n"
                     "    total_value REAL") +
           table_sql("coins",
                     "    id INTEGER PRIMARY KEY,\n"
                     "    file_id INTEGER NOT NULL REFERENCES coin_files(id)",
                     collection::ColumnOf::record, "") +
           holdings_sql();
}

// INSERT INTO `table` of `first`, the table's columns of `of` and `last`.
std::string insert_sql(const char* table, const char* first, collection::ColumnOf of,
                       std::initializer_list<std::string_view> last) {
    std::string names = first, places = "?";
    const auto add = [&](std::string_view name) {
        names += ", ";
        names += name;
        places += ",?";
    };
    for (const collection::RecordColumn& c : collection::record_columns) {
        if (c.of == of) add(c.name);
    }
    for (std::string_view name : last) add(name);
    return std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + places + ")";
}

// One row of coin_files: the file's description and the value report's totals of it.
void insert_coin_file(Database& db, sqlite3_stmt* add_file, const CoinFile& f,
                      const FileColumns& columns) {
    int at = 1;
    sqlite3_bind_int(add_file, at++, f.master_record);
    for (std::size_t c = 0; c < collection::column_count; ++c) {
        const collection::RecordColumn& column = collection::record_columns[c];
        if (column.of == collection::ColumnOf::coin_file)
            bind_cell(add_file, at++, Cell{column, c, columns.values[c], columns.utf8[c]},
                      columns.utf8[c]);
    }
    sqlite3_bind_int(add_file, at++, f.description.record_count);
    // The value report's sums, blank records and all, to the cent the report prints.
    const collection::ValueSums sums = collection::sum_records(f.records);
    bind_money(add_file, at++, sums.cost);
    bind_money(add_file, at, sums.value);
    db.step(add_file);
}

// The texts of the row being inserted, each column's kept until the row is stepped; their
// room is reused from row to row.
using RowTexts = std::array<std::string, collection::column_count>;

// One row of coins: record `number` of the file whose coin_files id is `file_id`.
void insert_coin(Database& db, sqlite3_stmt* add_coin, RowTexts& texts, int file_id,
                 const FileColumns& columns, int number, const data::CoinRecord& r) {
    int at = 1;
    sqlite3_bind_int(add_coin, at++, file_id);
    for_each_cell(columns, number, r, [&](const Cell& cell) {
        if (cell.column.of != collection::ColumnOf::record) return;
        texts[cell.index].assign(cell.utf8);
        bind_cell(add_coin, at++, cell, texts[cell.index]);
    });
    db.step(add_coin);
}

}  // namespace

void write_database(ExportWalk& walk, const std::string& file, const std::string& shown) {
    Database db(file, shown);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=65536;");
    db.exec(schema().c_str());
    db.exec("BEGIN");
    sqlite3_stmt* add_file =
        db.prepare(insert_sql("coin_files", "id", collection::ColumnOf::coin_file,
                              {"record_count", "total_cost", "total_value"})
                       .c_str());
    sqlite3_stmt* add_coin =
        db.prepare(insert_sql("coins", "file_id", collection::ColumnOf::record, {}).c_str());
    RowTexts texts;
    for_each_exported_record(
        walk,
        [&](const CoinFile& f, const FileColumns& columns) {
            insert_coin_file(db, add_file, f, columns);
        },
        [&](const CoinFile& f, const FileColumns& columns, int number, const data::CoinRecord& r) {
            insert_coin(db, add_coin, texts, f.master_record, columns, number, r);
        });
    db.exec("COMMIT");
}

}  // namespace quarvel::exchange
