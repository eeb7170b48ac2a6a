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

// A line of a message that may hold names escaped already, or raw ones from outside: bytes
// below 32 and 127 as \xHH, every other byte (a backslash too) as it is, so nothing in it
// acts on a terminal or starts a line of its own.
std::string escaped_controls(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool is_utf8(std::string_view text);

}  // namespace quarvel::rules
