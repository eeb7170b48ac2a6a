// The want list both front ends make: which records of a coin file are needed below a grade.
#pragma once

#include <string_view>

#include "data/records.h"

namespace quarvel::collection {

// The grade limit is two characters and compares as text, so a blank grade and 00 come
// before 01.
inline bool grade_below(const data::CoinRecord& r, std::string_view limit) {
    return r.grade.view() < limit;
}

// Needed: below the limit, or held in no quantity whatever its grade.
inline bool needed(const data::CoinRecord& r, std::string_view limit) {
    return grade_below(r, limit) || r.quantity == 0;
}

}  // namespace quarvel::collection
