// Whole screens kept as files under tests/screens: the text as UTF-8 and the colours as hex
// digits, compared whole with a diff of the rows that differ. QUARVEL_UPDATE_SCREENS=1
// rewrites the files instead, for a change that is meant.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/screen_buffer.h"

namespace quarvel::testing {

// The 25 rows as they are shown, code page 437 turned into UTF-8, one '\n' after each.
std::string screen_utf8(const console::ScreenBuffer& screen);
// 25 rows of 80 hex foreground digits, then 25 of background, one '\n' after each.
std::string screen_colours(const console::ScreenBuffer& screen);

// Compares `screen` with tests/screens/NAME.txt and NAME.colours ("FUNCTION/NN-name").
::testing::AssertionResult matches_screen_file(const console::ScreenBuffer& screen,
                                               std::string_view name);

}  // namespace quarvel::testing
