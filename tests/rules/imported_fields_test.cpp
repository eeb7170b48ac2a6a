// The number fields of an imported row: grades as collectors write them against the
// checklist's bands, and the refusals of quantities, values and costs.
#include "rules/imported_fields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel::testing {
namespace {

struct Case {
    std::string text;
    const char* read;  // nullptr: refused
    const char* refusal = "";
};

TEST(ImportedFields, GradesAsCollectorsWriteThem) {
    const Case cases[] = {
        {"MS65", "65"},
        {"MS-65", "65"},
        {"ms 65", "65"},
        {"Ms70", "70"},
        {"VF20", "20"},
        {"VF-20", "20"},
        {"vf 39", "39"},
        {"XF45", "45"},
        {"EF-40", "40"},
        {"ef49", "49"},
        {"AU58", "58"},
        {"AU 50", "50"},
        {"F12", "12"},
        {"f-19", "19"},
        {"VG8", "08"},
        {"VG 11", "11"},
        {"G6", "06"},
        {"g4", "04"},
        {"G07", "07"},
        {"AG3", "03"},
        {"AG1", "01"},
        {"PR65", "65"},
        {"PF 1", "01"},
        {"pr70", "70"},
        {"PR-03", "03"},
        {" MS65 ", "65"},
        // A prefix must be the band of its number; PR and PF take any grade.
        {"MS20", nullptr, "20 is in the VF band (20 to 39), not MS (60 to 70)"},
        {"MS59", nullptr, "59 is in the AU band (50 to 59), not MS (60 to 70)"},
        {"XF39", nullptr, "39 is in the VF band (20 to 39), not XF (40 to 49)"},
        {"AG4", nullptr, "4 is in the G band (4 to 7), not AG (1 to 3)"},
        {"F5", nullptr, "5 is in the G band (4 to 7), not F (12 to 19)"},
        {"G3", nullptr, "3 is in the AG band (1 to 3), not G (4 to 7)"},
        {"MS71", nullptr, "71 is above 70, the highest grade"},
        {"PR99", nullptr, "99 is above 70, the highest grade"},
        {"PF00", nullptr, "grades run from 01 to 70"},
        {"G0", nullptr, "grades run from 01 to 70"},
        {"MINT", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"MS", "MS"},  // two characters: stored as Add Entries stores them
        {"MS--65", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"MS 650", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"MS65+", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"BU65", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"MS6.5", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        // The export's own grades come back as they went out.
        {"", ""},
        {"65", "65"},
        {"6", "06"},
        {"00", "00"},
        {"99", "99"},
        {"7 ", "7 "},
        {"G+", "G+"},
        {"0", nullptr, "two digits 01 to 70, or a grade such as MS65"},
        {"065", nullptr, "two digits 01 to 70, or a grade such as MS65"},
    };
    for (const Case& c : cases) {
        const auto got = rules::read_imported_grade(c.text);
        if (c.read == nullptr) {
            EXPECT_FALSE(got.value) << '"' << c.text << "\" read as " << got.value.value_or("");
            EXPECT_EQ(got.refusal, c.refusal) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(got.value, std::optional<std::string>(c.read)) << '"' << c.text << '"';
            EXPECT_EQ(got.refusal, "") << '"' << c.text << '"';
        }
    }
}

TEST(ImportedFields, ValuesAndCosts) {
    struct RealCase {
        std::string text;
        std::optional<float> read;
        const char* refusal = "";
    };
    const RealCase cases[] = {
        {"12.5", 12.5f},
        {"0", 0.0f},
        {"-3", -3.0f},
        {".5", 0.5f},
        {"3.4028235e38", 3.4028235e38f},
        {"1e-45", 1e-45f},
        {"12,50", std::nullopt, "use a point for decimals"},
        {"1,250.00", std::nullopt, "write the number without thousands separators"},
        {"$3.00", std::nullopt, "write the number without a currency sign"},
        {"3.00 \xE2\x82\xAC", std::nullopt, "write the number without a currency sign"},
        {"\xC2\xA3"
         "3",
         std::nullopt, "write the number without a currency sign"},
        {"", std::nullopt, "a number such as 12.50"},
        {"nan", std::nullopt, "a number such as 12.50"},
        {"inf", std::nullopt, "a number such as 12.50"},
        {"12.5.1", std::nullopt, "a number such as 12.50"},
        {"twelve", std::nullopt, "a number such as 12.50"},
        {" 12", std::nullopt, "a number such as 12.50"},
        {"1e39", std::nullopt, "beyond 3.4e38, the largest number single precision holds"},
        {"-1e39", std::nullopt, "beyond 3.4e38, the largest number single precision holds"},
        {"1e-50", std::nullopt, "too near 0 for single precision; write 0"},
    };
    for (const RealCase& c : cases) {
        const auto got = rules::read_imported_real(c.text);
        EXPECT_EQ(got.value, c.read) << '"' << c.text << '"';
        EXPECT_EQ(got.refusal, c.refusal) << '"' << c.text << '"';
    }
    // Stored as the sign it has, as the screens would store it.
    EXPECT_TRUE(std::signbit(*rules::read_imported_real("-0").value));
}

TEST(ImportedFields, Quantities) {
    struct QuantityCase {
        std::string text;
        std::optional<std::int16_t> read;
        const char* refusal = "";
    };
    const char* whole = "a whole number from -32768 to 32767";
    const QuantityCase cases[] = {
        {"1", 1},
        {"-32768", -32768},
        {"32767", 32767},
        {"32768", std::nullopt, whole},
        {"-32769", std::nullopt, whole},
        {"99999999999", std::nullopt, whole},
        {"1.5", std::nullopt, whole},
        {"", std::nullopt, whole},
        {"one", std::nullopt, whole},
        {"1,000", std::nullopt, "write the number without thousands separators"},
    };
    for (const QuantityCase& c : cases) {
        const auto got = rules::read_imported_quantity(c.text);
        EXPECT_EQ(got.value, c.read) << '"' << c.text << '"';
        EXPECT_EQ(got.refusal, c.refusal) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace quarvel::testing
