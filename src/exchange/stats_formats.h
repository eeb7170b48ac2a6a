// The figures of stats in its three formats: a text table with the grade counts and a bar
// chart that fit the terminal, or CSV and JSON lines with money to the cent as the table shows
// it and what has no figure left empty (CSV) or null (JSON).
#pragma once

#include <iosfwd>

#include "collection/stats.h"
#include "exchange/record_list.h"

namespace quarvel::exchange {

// Every series of `stats`, then its total, as `format` has them; the table and the chart fit
// a terminal `columns` wide.
void write_stats(std::ostream& os, const collection::CollectionStats& stats, TableFormat format,
                 int columns);

}  // namespace quarvel::exchange
