// The number fields of an imported row read as the screens would store them: the grade in
// the forms collectors write it, the quantity, and values and costs. A refusal says what
// would be read instead; the caller quotes what it found beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::rules {

template <class T>
struct Imported {
    std::optional<T> value;  // nullopt when refused
    std::string refusal;     // why, and what would be read; empty when read
};

// A grade, in code page 437 bytes, as the two characters it is stored as (empty for no
// grade):
// - a collector's grade: AG, G, VG, F, VF, EF or XF, AU, MS, PR or PF in any case, an
//   optional "-" or blank, and a number of one or two digits ("MS-65", "vf 20", "G6"), read
//   as its two digits; a band prefix must be the checklist's band of the number, PR and PF
//   take 01 to 70;
// - one digit 1 to 9, read as "0" and that digit (a spreadsheet drops the leading zero);
// - any other two characters, stored as they are, as Add Entries takes them (the export's
//   own grades, such as "00" or "7 ", come back as they went out).
Imported<std::string> read_imported_grade(std::string_view text);

// A whole number from -32768 to 32767.
Imported<std::int16_t> read_imported_quantity(std::string_view text);

// A finite number that single precision holds, with a point for decimals.
Imported<float> read_imported_real(std::string_view text);

}  // namespace quarvel::rules
