// Names and texts in messages: bytes a terminal would act on are written as escapes, so a
// file name holding ESC or a newline shows what it holds and cannot garble the screen.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::rules {

// A code page 437 name as a message shows it: bytes below 32 and 127 as \xHH, a backslash
// as \\, every other byte as the UTF-8 of its glyph.
std::string escaped_name(std::string_view cp437_bytes);

// UTF-8 text from outside (a CSV field) as a message shows it: bytes below 32 and 127 as
// \xHH, a backslash as \\, the rest as it is.
std::string escaped_text(std::string_view utf8);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool is_utf8(std::string_view text);

}  // namespace quarvel::rules
