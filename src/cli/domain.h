// The rules the command line shares with the screens: grade bands, the blank-record and
// no-file rules, code page 437 text and the file-name rule, gathered here so the
// subcommands reach them in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/records.h"

namespace quarvel::cli {

// The numeric value of a two-character grade as the checklist takes it: the number the
// text begins with, rounded; blanks or letters count as 0.
int grade_value(const data::FixedText<2>& grade);
// AG, G, VG, F, VF, EF, AU or MS; empty for a grade of 0 or below.
std::string_view grade_band_name(int grade);
// 0 to 7 for AG to MS, -1 for none.
int grade_band(int grade);
inline constexpr std::string_view grade_band_names[8] = {"AG", "G",  "VG", "F",
                                                         "VF", "EF", "AU", "MS"};

// A description whose file name begins with a blank or a control code describes no file.
bool names_no_file(const data::FileDescription& d);

// Code page 437 bytes as UTF-8; bytes below 32 become blanks, as the screen shows them.
std::string cp437_to_utf8(std::string_view bytes);
void append_cp437_as_utf8(std::string& out, std::string_view bytes);
// UTF-8 as code page 437 bytes; nullopt for text that is not UTF-8 or has a character the
// code page lacks.
std::optional<std::string> utf8_to_cp437(std::string_view text);

// The file-name rule: first name for a face-value text (nullopt when it is longer than six
// characters), successor of a name.
std::optional<std::string> first_file_name(std::string_view face_value_text);
std::optional<std::string> successor_file_name(std::string_view name);

// A name that may be used for a coin file: plain, and none of the program's own names.
bool is_coin_file_name(std::string_view name);

// money sums: running + quantity x price in extended precision, back to single.
float add_product(float running, std::int16_t quantity, float price);

// The number a text begins with, as the entry screens read it.
double read_number(std::string_view text);

}  // namespace quarvel::cli
