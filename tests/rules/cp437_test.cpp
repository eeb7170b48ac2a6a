// Code page 437 to Unicode and back.
#include "rules/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvel::rules {
namespace {

// Checks the two conversions against each other: each byte from 0x20 up must give a glyph no
// earlier byte gave, and that glyph must lead back to the byte. Bytes below 0x20 stay out of that
// round trip because they all read as a space, which can lead back only to 0x20. The other tests
// fix chosen glyphs and characters typed from outside the page.
TEST(Cp437, EveryPrintableByteRoundTripsThroughAGlyphOfItsOwn) {
    std::set<char32_t> seen;
    // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and never end the
    // loop.
    for (int b = 0x20; b <= 0xFF; ++b) {
        const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
        EXPECT_TRUE(u >= 0x20 && (u < 0x7F || u >= 0xA0)) << "byte " << b << " shows as a control";
        EXPECT_EQ(unicode_to_cp437(u), std::optional<std::uint8_t>(b)) << "byte " << b;
    }
}

TEST(Cp437, ControlBytesShowAsBlanks) {
    for (int b = 0; b < 0x20; ++b) {
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(b)), U' ') << "byte " << b;
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {{'A', U'A'},       {0x7F, U'\u2302'}, {0x81, U'\u00FC'},
                          {0x9C, U'\u00A3'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'},
                          {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'},
                          {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437, TypedCharactersOutsideTheCodePageHaveNoByte) {
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);  // euro
    EXPECT_EQ(unicode_to_cp437(U'\u0085'), std::nullopt);  // C1 control
    EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), std::nullopt);
    // A one-way match: byte 0xE1 itself reads as U+00DF.
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'),
              std::optional<std::uint8_t>(0xE1));  // beta typed for sharp s
}

}  // namespace
}  // namespace quarvel::rules
