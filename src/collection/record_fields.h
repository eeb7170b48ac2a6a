// What a coin record's text fields may hold when a record is added: one check for the add
// screen and for import, so a record either of them stores is one the other can show.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::collection {

enum class RecordField { date, variety, grade };

// Code page 437 bytes the field holds.
std::size_t width_of(RecordField field);
// Whether an entry (code page 437 bytes) may be stored in the field as it stands: the date
// and the variety within their widths, the grade empty or two characters.
bool fits(RecordField field, std::string_view entry);

}  // namespace quarvel::collection
