// The collection's days of history as the open formats give them: a CSV row or JSON object a
// day, the totals of the day's newest backup, amounts as the value report rounds them.
#pragma once

#include <iosfwd>
#include <vector>

#include "collection/history.h"

namespace quarvel::exchange {

// With the header, each line ended by CRLF.
void write_history_csv(std::ostream& os, const std::vector<collection::HistoryDay>& days);
// An object a line; an amount that is not finite is null.
void write_history_json(std::ostream& os, const std::vector<collection::HistoryDay>& days);

}  // namespace quarvel::exchange
