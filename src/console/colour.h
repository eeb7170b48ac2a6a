// The sixteen colours of the text screen, in the order of their numbers (the low three bits
// red, green and blue the other way round, the fourth bright).
#pragma once

#include <cstdint>

namespace quarvel::console {

enum class Colour : std::uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    light_grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    bright_white,
};

// The colour's number as a screen cell keeps it.
constexpr std::uint8_t number_of(Colour c) {
    return static_cast<std::uint8_t>(c);
}

}  // namespace quarvel::console
