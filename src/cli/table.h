// Temporary, until the merge: search, needed and revalue are changed elsewhere at the same
// time and still include this. Delete it when they include exchange/table.h.
#pragma once

#include "exchange/table.h"

namespace quarvel::cli {

using exchange::fitted_figure;
using exchange::fitted_line;
using exchange::left_cell;
using exchange::money;
using exchange::money_field;
using exchange::Table;
using exchange::wrapped_lines;

}  // namespace quarvel::cli
