// Code page 437, the screen's character set, to and from Unicode: the terminal shows each
// byte as its Unicode glyph, and typed characters come back as code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::rules {

// The glyph a byte is shown as. Bytes below 32 show as blanks: a text field read past the
// end of its file is all zero bytes, and the screen never treats them as control codes.
char32_t cp437_to_unicode(std::uint8_t byte);

// Appends the UTF-8 of a code point of the first plane (all code page 437 holds).
void append_utf8(std::string& out, char32_t code_point);

// Reads the code point at `at` and moves `at` past it; nothing (and `at` unmoved) for bytes
// that are not well-formed UTF-8: cut short, overlong, a surrogate or past U+10FFFF.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at);

// The byte for a typed character, when code page 437 has it. Plain ASCII maps to itself.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

}  // namespace quarvel::rules
