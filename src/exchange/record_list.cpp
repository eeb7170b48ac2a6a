// The lists of records: the table's columns for each shape, dropped in a fixed order when the
// terminal is narrow, and the CSV and JSON rows of every column.
#include "exchange/record_list.h"

#include <utility>

#include "data/output_file.h"

namespace quarvel::exchange {
namespace {

Table table_of(RecordList::Shape shape, int columns) {
    if (shape == RecordList::Shape::want_list) {
        enum { rec, date, variety, grade, qty, cost, value };
        return Table({{"REC", 4, true},
                      {"DATE", 8},
                      {"VARIETY", 20},
                      {"GR", 2},
                      {"QTY", 6, true},
                      {"COST", 10, true},
                      {"VALUE", 10, true}},
                     {cost, value, rec, qty}, columns);
    }
    enum { file, series, rec, date, variety, grade, qty, cost, value };
    return Table({{"FILE", 8},
                  {"SERIES", 30},
                  {"REC", 4, true},
                  {"DATE", 8},
                  {"VARIETY", 20},
                  {"GR", 2},
                  {"QTY", 6, true},
                  {"COST", 10, true},
                  {"VALUE", 10, true}},
                 {series, rec, cost, value, qty, grade}, columns);
}

}  // namespace

RecordList::RecordList(TableFormat format, Shape shape, int columns,
                       std::function<void(std::string_view)> write)
    : format_(format),
      shape_(shape),
      columns_(columns),
      table_(table_of(shape, columns)),
      write_(std::move(write)) {
    if (format_ == TableFormat::csv) {
        buf_ += csv_header();
        buf_ += "\r\n";
    } else if (format_ == TableFormat::table) {
        buf_ += table_.heading();
    }
}

void RecordList::add(const CoinFile& f, const FileColumns& columns, int number,
                     const data::CoinRecord& r) {
    ++records_;
    const bool first_of_file = f.master_record != last_file_;
    if (first_of_file) {
        last_file_ = f.master_record;
        ++files_;
    }
    if (format_ == TableFormat::csv) {
        append_csv_row(buf_, columns, number, r);
    } else if (format_ == TableFormat::json) {
        append_json_row(buf_, columns, number, r);
    } else {
        add_table_line(f, first_of_file, number, r);
    }
    if (buf_.size() >= data::output_buffer_size) {
        write_(buf_);
        buf_.clear();
    }
}

void RecordList::add_table_line(const CoinFile& f, bool first_of_file, int number,
                                const data::CoinRecord& r) {
    const data::FileDescription& d = f.description;
    if (shape_ == Shape::search) {
        buf_ += table_.line({d.file_name.str(), d.variety.str(), std::to_string(number),
                             r.date.str(), r.variety.str(), r.grade.str(),
                             std::to_string(r.quantity), money(r.cost), money(r.value)});
        return;
    }
    if (first_of_file) {
        buf_ += fitted_line(data::FixedText<20>(d.denomination).trimmed() + ' ' +
                                data::FixedText<30>(d.variety).trimmed() + " (" + f.name + ')',
                            columns_);
        buf_.push_back('\n');
    }
    buf_ += table_.line({std::to_string(number), r.date.str(), r.variety.str(), r.grade.str(),
                         std::to_string(r.quantity), money(r.cost), money(r.value)});
}

void RecordList::finish(std::string_view table_end) {
    if (format_ == TableFormat::table) buf_ += table_end;
    write_(buf_);
}

}  // namespace quarvel::exchange
