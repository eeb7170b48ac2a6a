// The records search and needed list, in one of three formats: CSV or JSON lines with every
// column, or a text table that fits the terminal. The rows are gathered and handed on a
// megabyte or so at a time, so memory stays flat whatever the collection's size.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/records.h"
#include "exchange/coin_file.h"
#include "exchange/record_rows.h"
#include "exchange/table.h"

namespace quarvel::exchange {

enum class TableFormat { table, csv, json };

class RecordList {
  public:
    // search: one table, each record with its file and series; want_list: a line naming each
    // file before its records.
    enum class Shape { search, want_list };
    RecordList(TableFormat format, Shape shape, int columns,
               std::function<void(std::string_view)> write);

    // The next record (number from 1) of `f`, whose columns are `columns`.
    void add(const CoinFile& f, const FileColumns& columns, int number, const data::CoinRecord& r);
    long records() const { return records_; }
    long files() const { return files_; }
    // Hands on the rest, the table closed by `table_end` (the other formats have no end).
    void finish(std::string_view table_end);

  private:
    void add_table_line(const CoinFile& f, bool first_of_file, int number,
                        const data::CoinRecord& r);

    TableFormat format_;
    Shape shape_;
    int columns_;
    Table table_;
    std::function<void(std::string_view)> write_;
    std::string buf_;
    long records_ = 0, files_ = 0;
    int last_file_ = 0;  // the master record of the file the last record was of
};

}  // namespace quarvel::exchange
