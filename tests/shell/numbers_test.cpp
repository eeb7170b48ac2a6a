// The number rules: list form, the money templates, number reading, halves to even and the
// numeric entry check.
#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/failure.h"

namespace quarvel::shell {
namespace {

TEST(ListForm, Integers) {
    EXPECT_EQ(list_form(5), " 5 ");
    EXPECT_EQ(list_form(-5), "-5 ");
    EXPECT_EQ(list_form(0), " 0 ");
    EXPECT_EQ(list_form(static_cast<std::int16_t>(-32768)), "-32768 ");
    EXPECT_EQ(number_text(25), " 25");
}

TEST(ListForm, Reals) {
    struct Case {
        float value;
        const char* text;
    };
    for (Case c : {Case{0.5f, " .5 "},
                   Case{1.0f, " 1 "},
                   Case{100.0f, " 100 "},
                   Case{2.5f, " 2.5 "},
                   Case{-0.25f, "-.25 "},
                   Case{1234.5f, " 1234.5 "},
                   Case{1234567.0f, " 1234567 "},
                   Case{12345.67f, " 12345.67 "},
                   Case{10000000.0f, " 1E+07 "},
                   Case{12345678.0f, " 1.234568E+07 "},
                   Case{0.1f, " .1 "},
                   Case{0.01f, " .01 "},
                   Case{0.001f, " .001 "},
                   Case{0.0000001f, " .0000001 "},
                   Case{0.00000015f, " 1.5E-07 "},
                   Case{0.0001234f, " .0001234 "},
                   Case{0.00012345f, " 1.2345E-04 "},
                   Case{0.0f, " 0 "},
                   Case{1.1f, " 1.1 "},
                   Case{123.456f, " 123.456 "}}) {
        EXPECT_EQ(list_form(c.value), c.text) << c.value;
    }
}

// Where a shortest-digits formatter and the seven-digit rule part ways: the eighth digit
// rounds (ties to even), a value that needs more digits takes the exponent, and powers of
// two, whose neighbours are not evenly spaced, keep the digits of plain rounding.
TEST(ListForm, SevenDigitBoundariesTiesAndExtremes) {
    struct Case {
        float value;
        const char* text;
    };
    for (Case c : {Case{9999999.0f, " 9999999 "},
                   Case{10000001.0f, " 1E+07 "},
                   Case{1.0000001f, " 1 "},
                   Case{123456.78f, " 123456.8 "},
                   Case{0.1234567f, " .1234567 "},
                   Case{0.12345678f, " .1234568 "},
                   Case{1234567.5f, " 1234568 "},
                   Case{1234568.5f, " 1234568 "},
                   Case{16777215.0f, " 1.677722E+07 "},
                   Case{8388608.0f, " 8388608 "},
                   Case{999999.94f, " 999999.9 "},
                   Case{0.09999999f, " 9.999999E-02 "},
                   Case{9.999999e-8f, " 9.999999E-08 "},
                   Case{1e38f, " 1E+38 "},
                   Case{0x1p-96f, " 1.262177E-29 "},
                   Case{0x1p+90f, " 1.23794E+27 "},
                   Case{0x1p+87f, " 1.547425E+26 "},
                   Case{std::numeric_limits<float>::max(), " 3.402823E+38 "},
                   Case{-std::numeric_limits<float>::max(), "-3.402823E+38 "},
                   Case{std::numeric_limits<float>::min(), " 1.175494E-38 "},
                   Case{5.877472e-39f, " 5.877472E-39 "},
                   Case{std::numeric_limits<float>::denorm_min(), " 1E-45 "},
                   Case{-std::numeric_limits<float>::denorm_min(), "-1E-45 "},
                   Case{-0.0f, " 0 "}}) {
        EXPECT_EQ(list_form(c.value), c.text) << c.value;
    }
}

TEST(ListForm, NonFiniteDoesNotCrash) {
    EXPECT_FALSE(list_form(std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_FALSE(list_form(std::numeric_limits<float>::infinity()).empty());
}

TEST(Fixed2, TemplatesAndOverflow) {
    struct Case {
        double value;
        int width;
        const char* text;
    };
    for (Case c : {Case{1234.5, 8, " 1234.50"}, Case{0.5, 8, "    0.50"}, Case{0, 9, "     0.00"},
                   Case{-12.345, 8, "  -12.35"}, Case{99999.99, 8, "99999.99"},
                   Case{123456.0, 8, "%123456.00"}, Case{123456.0, 9, "123456.00"},
                   Case{4.25, 7, "   4.25"}, Case{-0.001, 8, "    0.00"}}) {
        EXPECT_EQ(fixed2(c.value, c.width), c.text) << c.value;
    }
}

TEST(Fixed2, HalvesRoundAwayFromZeroOnTheAmountAsTyped) {
    // Amounts come from single-precision fields: 2.675 is stored just below 2.675, 0.125
    // exactly, and both must still round up as the collector wrote them.
    struct Case {
        float value;
        const char* text;
    };
    for (Case c : {Case{2.675f, "    2.68"}, Case{0.125f, "    0.13"}, Case{1.005f, "    1.01"},
                   Case{-0.125f, "   -0.13"}, Case{0.005f, "    0.01"}, Case{0.0049f, "    0.00"},
                   Case{9999.995f, "10000.00"}, Case{99999.995f, "99999.99"},
                   Case{0.994f, "    0.99"}, Case{123456.79f, "%123456.79"},
                   Case{-0.004f, "    0.00"}, Case{1e10f, "%10000000000.00"}}) {
        EXPECT_EQ(fixed2(c.value, 8), c.text) << c.value;
    }
}

TEST(Fixed2, OverflowExtremesAndSignedZero) {
    struct Case {
        double value;
        int width;
        const char* text;
    };
    for (Case c : {
             Case{99999.99f, 8, "99999.99"},
             Case{-99999.99f, 8, "%-99999.99"},
             Case{-99999.99f, 9, "-99999.99"},
             Case{-9999.99f, 8, "-9999.99"},
             Case{999999.94f, 9, "999999.94"},
             Case{999999.995f, 9, "%1000000.00"},
             Case{9999.99f, 7, "9999.99"},
             Case{9999.995f, 7, "%10000.00"},
             Case{0.995f, 7, "   1.00"},
             Case{0.375, 7, "   0.38"},
             Case{0.045f, 8, "    0.05"},
             Case{1.115f, 8, "    1.12"},
             Case{-0.005f, 8, "   -0.01"},
             Case{8388607.5f, 9, "%8388607.50"},
             Case{16777215.0f, 9, "%16777215.00"},
             // Powers of two: the digits are those of plain rounding at the shortest length
             // that reads back, which here is longer than the shortest form.
             Case{0x1p+90f, 9, "%1237940040000000000000000000.00"},
             Case{0x1p+87f, 9, "%154742505000000000000000000.00"},
             Case{std::numeric_limits<float>::max(), 9,
                  "%340282350000000000000000000000000000000.00"},
             Case{-std::numeric_limits<float>::max(), 9,
                  "%-340282350000000000000000000000000000000.00"},
             Case{1e22, 9, "%10000000000000000000000.00"},
             // Amounts that are not single precision keep their own shortest digits.
             Case{2.675, 8, "    2.68"},
             Case{1.005, 8, "    1.01"},
             Case{0.015, 8, "    0.02"},
             Case{0.1 + 0.2, 8, "    0.30"},
             Case{-0.0049999, 8, "    0.00"},
             Case{0.0025, 8, "    0.00"},
             Case{-0.0, 8, "    0.00"},
             Case{std::numeric_limits<float>::denorm_min(), 8, "    0.00"},
             Case{-std::numeric_limits<float>::denorm_min(), 8, "    0.00"},
             Case{std::numeric_limits<double>::denorm_min(), 8, "    0.00"},
         }) {
        EXPECT_EQ(fixed2(c.value, c.width), c.text) << c.value << " in " << c.width;
    }
    const std::string most = fixed2(std::numeric_limits<double>::max(), 9);
    EXPECT_EQ(most.substr(0, 18), "%17976931348623157");
    EXPECT_EQ(most.size(), 1 + 309 + 3u);
    EXPECT_EQ(most.substr(18, 309 - 17), std::string(309 - 17, '0'));
    EXPECT_EQ(most.substr(most.size() - 3), ".00");
}

TEST(ReadNumber, StopsAtTheFirstCharacterThatCannotContinue) {
    struct Case {
        const char* text;
        double value;
    };
    for (Case c :
         {Case{"1.2.3", 1.2}, Case{".", 0}, Case{"012", 12}, Case{"  25 ", 25}, Case{"12A", 12},
          Case{"", 0}, Case{"-3.5", -3.5}, Case{"A1", 0}, Case{"5.", 5}, Case{".5", 0.5},
          Case{"  ", 0}, Case{"+5", 5}, Case{"-.5", -0.5}, Case{"1E5", 1}, Case{"+-5", 0},
          Case{"-", 0}, Case{" 3.25.", 3.25}, Case{"16777217", 16777217}, Case{"0.1", 0.1}}) {
        EXPECT_EQ(read_number(c.text), c.value) << c.text;
    }
}

TEST(ReadNumber, RunsTooLongForADouble) {
    EXPECT_TRUE(std::signbit(read_number("-0")));
    EXPECT_EQ(read_number(std::string(400, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_number("-" + std::string(400, '9')), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_number("." + std::string(400, '0') + "1"), 0.0);
    // The last digits of a long run still count in the rounding.
    EXPECT_EQ(read_number("0." + std::string(30, '0') + "5" + std::string(30, '0') + "1"),
              5.0000000000000000000000000000001e-31);
}

TEST(Rounding, HalvesGoToEven) {
    EXPECT_EQ(to_int16(2.5), 2);
    EXPECT_EQ(to_int16(3.5), 4);
    EXPECT_EQ(to_int16(-2.5), -2);
    EXPECT_EQ(to_int16(2.51), 3);
    EXPECT_EQ(to_int16(32767.4), 32767);
}

TEST(Rounding, IntegerThatDoesNotFitIsOverflow) {
    for (double v : {32767.5, 40000.0, -32769.0, std::nan("")}) {
        try {
            to_int16(v);
            ADD_FAILURE() << v;
        } catch (const data::Error& f) {
            EXPECT_EQ(f.number, 6);
        }
    }
}

TEST(Rounding, RealThatDoesNotFitIsOverflow) {
    EXPECT_EQ(to_single(1234.5), 1234.5f);
    EXPECT_EQ(to_single(3.0e38), 3.0e38f);
    const double huge = read_number(std::string(40, '9'));
    for (double v : {huge, 1e39, -1e39}) {
        try {
            to_single(v);
            ADD_FAILURE() << v;
        } catch (const data::Error& f) {
            EXPECT_EQ(f.number, 6);
        }
    }
}

TEST(NumericEntryCheck, OnlyDigitsAndPoints) {
    struct Case {
        const char* entry;
        const char* after;
    };
    for (Case c : {Case{"12A", ""}, Case{"012", "012"}, Case{"3.50", "3.50"},
                   Case{"1.2.3", "1.2.3"}, Case{".", "."}, Case{"-1", ""}, Case{" 1", ""},
                   Case{"1,5", ""}, Case{"1E3", ""}, Case{"", ""}}) {
        std::string e = c.entry;
        numeric_entry_check(e);
        EXPECT_EQ(e, c.after) << c.entry;
    }
}

TEST(MoneySums, ProductsInExtendedPrecisionRoundedEachRecord) {
    float total = 0;
    total = add_product(total, 3, 1.5f);
    EXPECT_FLOAT_EQ(total, 4.5f);
    total = add_product(total, -2, 1.5f);
    EXPECT_FLOAT_EQ(total, 1.5f);
    // The running total is single precision: adding a tiny product to a large total is lost.
    EXPECT_EQ(add_product(16777216.0f, 1, 1.0f), 16777216.0f);
}

// Sums that land on or next to the halfway point between two single-precision totals: the
// extended-precision sum decides, where a sum rounded to double first would tie to even.
TEST(MoneySums, HalfwayTotalsRoundAsTheExtendedSumDecides) {
    struct Case {
        float running;
        std::int16_t quantity;
        float price;
        float total;
    };
    for (Case c : {
             Case{1000.0f, 1, 0x1p-15f, 1000.0f},                        // exact tie, even below
             Case{0x1.f40002p+9f, 1, 0x1p-15f, 0x1.f40004p+9f},          // exact tie, even above
             Case{1000.0f, 59, 0x1.15b1e6p-21f, 0x1.f40002p+9f},         // just above the tie
             Case{0x1.f40002p+9f, 59, 0x1.15b1e6p-21f, 0x1.f40004p+9f},  // just above, odd
             Case{1000.0f, 77, 0x1.a98ef6p-22f, 1000.0f},                // just below the tie
             Case{0x1.f40002p+9f, 77, 0x1.a98ef6p-22f, 0x1.f40002p+9f},  // just below, odd
             Case{-1000.0f, -59, 0x1.15b1e6p-21f, -0x1.f40002p+9f},      // negative
             Case{-1.5f, 59, 0x1.15b1e6p-30f, -0x1.7ffffep+0f},          // across a binade
             Case{0x1p-20f, 32767, 0x1.4f4412p+111f, 0x1.4f4174p+126f},  // tiny running total
             Case{0x1p-149f, 1, 0x1p-149f, 0x1p-148f},                   // denormals
             Case{0x1p-126f, -1, 0x1p-149f, 0x1.fffffcp-127f},
         }) {
        EXPECT_EQ(add_product(c.running, c.quantity, c.price), c.total)
            << std::hexfloat << c.running << " + " << c.quantity << " x " << c.price;
    }
    EXPECT_FALSE(std::signbit(add_product(-0.0f, 0, 5.0f)));
    EXPECT_TRUE(std::signbit(add_product(-0.0f, 1, -0.0f)));
    // A total past single precision is an overflow, never an infinity on the paper.
    EXPECT_THROW(add_product(3e38f, 32767, 3e38f), data::Error);
}

}  // namespace
}  // namespace quarvel::shell
