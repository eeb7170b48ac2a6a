// The collection as a new SQLite database: a table of coin files with the value report's
// totals of each, a table of coins, and a view of the holdings that joins them, each table's
// columns those of collection::record_columns.
#pragma once

#include <string>

#include "exchange/export_walk.h"

namespace quarvel::exchange {

// Writes the database of `walk` into `file`, an empty file that exists already and is not a
// link (SQLite opens it by name, and is told never to follow one), and closes it. A failure
// is a data::Error with exit status 74 naming `shown`, the output the user gave, with the
// system's reason where there is one.
void write_database(ExportWalk& walk, const std::string& file, const std::string& shown);

}  // namespace quarvel::exchange
