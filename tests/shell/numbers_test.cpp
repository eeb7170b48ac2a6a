// The number rules: list form, the money templates, number reading, halves to even and the
// numeric entry check.
#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(ReadNumber, StopsAtTheFirstCharacterThatCannotContinue) {
    struct Case {
        const char* text;
        double value;
    };
    for (Case c : {Case{"1.2.3", 1.2}, Case{".", 0}, Case{"012", 12}, Case{"  25 ", 25},
                   Case{"12A", 12}, Case{"", 0}, Case{"-3.5", -3.5}, Case{"A1", 0}, Case{"5.", 5},
                   Case{".5", 0.5}, Case{"  ", 0}}) {
        EXPECT_DOUBLE_EQ(read_number(c.text), c.value) << c.text;
    }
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
        } catch (const data::Failure& f) {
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
        } catch (const data::Failure& f) {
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

}  // namespace
}  // namespace quarvel::shell
