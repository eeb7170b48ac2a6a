// The bar of a value chart: stats' value by series and history's value by day draw the same.
#pragma once

#include <cstddef>
#include <vector>

namespace quarvel::collection {

// The columns of the bar of `value` in a chart whose longest bar, `room` columns, is that of
// `most`: none for a value that is not finite or not above 0, or when there is no room.
std::size_t value_bar_length(float value, float most, int room);

// The most of `values` that a bar can show (finite, above 0), or 0 when none is.
float most_value(const std::vector<float>& values);

}  // namespace quarvel::collection
