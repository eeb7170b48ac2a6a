// What every format of an export is written from: the collection's coin files walked in
// master-file order, record by record, with what the walk passed over kept for the summary.
// The text formats (CSV, JSON lines) are written here; the database and the workbook each
// have their own engine beside it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/failure.h"
#include "data/records.h"
#include "exchange/coin_file.h"
#include "exchange/record_rows.h"

namespace quarvel::exchange {

// The collection as the export read it, and what it passed over: descriptions whose names
// are not plain coin-file names, and the blank records left out (unless `with_blank`).
struct ExportWalk {
    std::vector<CoinFile> files;
    std::vector<std::string> refused;
    bool with_blank = false;
    long blank_left_out = 0;
};

// The records every format writes, one file at a time in master-file order, each with its
// record number as the screens count it (blank records left out still take their number).
void for_each_exported_record(
    ExportWalk& walk, const std::function<void(const CoinFile&, const FileColumns&)>& on_file,
    const std::function<void(const CoinFile&, const FileColumns&, int number,
                             const data::CoinRecord&)>& on_record);

// Each of `names` must be the coin file of a description of `master`; else a data::Error
// with exit status 65 naming the first that is not.
void check_named_files(const std::vector<data::FileDescription>& master,
                       const std::vector<std::string>& names);

// What an export says beside its output: the blank records left out (a default, but never a
// silent one: the value report still counts them), then the descriptions left out.
std::vector<std::string> export_notes(const ExportWalk& walk);

enum class TextFormat { csv, json };

// The walk's records as CSV (with its header) or JSON lines, handed to `write` in chunks of
// about `chunk` bytes, so memory holds one chunk of the output, never all of it.
void write_text_records(ExportWalk& walk, TextFormat format, std::size_t chunk,
                        const std::function<void(std::string_view)>& write);

// The error of an output the system refused (`errno_value`), named as the user gave it.
data::Error output_error(int errno_value, const std::string& shown);

}  // namespace quarvel::exchange
