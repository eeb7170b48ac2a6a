// Text between the files' code page 437 and the UTF-8 of the open formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel::rules {

// Code page 437 bytes as UTF-8; bytes below 32 become blanks, as the screen shows them.
std::string cp437_to_utf8(std::string_view bytes);
void append_cp437_as_utf8(std::string& out, std::string_view bytes);
// UTF-8 as code page 437 bytes; nullopt for text that is not UTF-8 or has a character the
// code page lacks.
std::optional<std::string> utf8_to_cp437(std::string_view text);

}  // namespace quarvel::rules
