// What the command line may know of the terminal its standard output goes to: whether there
// is one, and how wide it is. Asked here because only the data layer and the console make
// system calls, and the command line uses no console.
#pragma once

#include <optional>

namespace quarvel::data {

bool standard_output_is_terminal();
// The width in columns of the terminal standard output is, when it is one and says.
std::optional<int> standard_output_columns();

}  // namespace quarvel::data
