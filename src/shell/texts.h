// Screen texts used by more than one screen.
#pragma once

#include <string_view>

namespace quarvel::shell::text {

// A screen row's width of blanks, for overwriting what a row held.
inline constexpr std::string_view blank_line =
    "                                                                                ";
inline constexpr std::string_view menu_reminder = " ? = MAIN MENU";
inline constexpr std::string_view five_blanks = "     ";
inline constexpr std::string_view cmd_change = " C = CHANGE COIN DATA ";
inline constexpr std::string_view cmd_add = " A = ADD COIN RECORD ";
inline constexpr std::string_view cmd_next = " ENTER = NEXT SCREEN ";
inline constexpr std::string_view cmd_back = " X = BACK 1 PAGE ";
inline constexpr std::string_view hint_space = "ENTER A SPACE TO BLANK THIS FIELD";
inline constexpr std::string_view hint_00 = "ENTER 00 TO BLANK THIS FIELD";
inline constexpr std::string_view hint_0 = "ENTER 0 TO BLANK THIS FIELD";

inline constexpr std::string_view non_numeric = "NON-NUMERIC ENTRY";
// With 7 files listed, item 8 is refused with this text and item 0 with the next one;
// select_coin_file then asks for the face value again.
inline constexpr std::string_view too_high = "ENTRY TOO HIGH";
inline constexpr std::string_view less_than_1 = "ENTRY LESS THAN 1";
// In the coin-file selection this refusal makes list_files start over from the first match, not
// from the screen the user was on.
inline constexpr std::string_view must_be_1_or_2 = "ENTRY MUST BE 1 or 2";
inline constexpr std::string_view no_files = "NO FILES FOR THIS DENOMINATION";
inline constexpr std::string_view two_characters = "ENTRY MUST BE 2 CHARACTERS";
inline constexpr std::string_view too_long = "ENTRY TOO LONG";
inline constexpr std::string_view must_be_y_or_n = "MUST BE Y OR N";
// Recall shows this when no free name is left, as when 000025Z9 is already taken.
inline constexpr std::string_view too_many_files = "TOO MANY FILES";
// A damaged record count is refused by every function that would copy or rewrite by it.
inline constexpr std::string_view count_below_0_nothing_written =
    "RECORD COUNT BELOW 0 - NOTHING WRITTEN";
inline constexpr std::string_view more_than_0 = "ENTRY MUST BE MORE THAN 0";

// Face values count in cents, so a quarter is 25. The selection compares for equality, and
// fractions such as 2.5 can occur.
inline constexpr std::string_view face_value_hint =
    "1 = CENT, 50 = HALF DOLLAR, 100 = DOLLAR etc...";
inline constexpr std::string_view more_on_file = "MORE ON FILE - PRESS ENTER";
inline constexpr std::string_view more_on_file_dash = "MORE ON FILE - PRESS ENTER - ";
inline constexpr std::string_view press_enter = "PRESS ENTER";
inline constexpr std::string_view end_of_file = "END OF FILE - PRESS ENTER";

// The grade-limit question of the checklist and the needed-coins list.
inline constexpr std::string_view grade_hint_missing = "ENTER 01 TO LIST MISSING COINS ONLY";
// The limit itself is left out, so 71, one above the top grade of 70, lets grade 70 into the list,
// while 01 leaves out every grade from 01 up.
inline constexpr std::string_view grade_hint_all = "ENTER 71 TO LIST ALL COINS";
inline constexpr std::string_view grade_hint_excluded =
    "COINS OF THE GRADE ENTERED WILL NOT BE LISTED";
// The closing blank keeps the typed grade apart from the prompt.
inline constexpr std::string_view grade_prompt = "LIST COINS BELOW GRADE   (01-70) ";

}  // namespace quarvel::shell::text
