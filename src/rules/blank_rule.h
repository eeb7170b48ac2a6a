// What counts as blank in a data file: a coin record whose date, or a FileDescription whose
// file name, begins with a blank or any lower character code. Blanking a record, removing a
// description and reading past the end of a file (all zero bytes) all leave one.
#pragma once

namespace quarvel::rules {

constexpr bool is_blank_lead(char first) {
    return static_cast<unsigned char>(first) <= ' ';
}

}  // namespace quarvel::rules
