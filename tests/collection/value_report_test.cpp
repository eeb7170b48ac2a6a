// The value report's rule both front ends take: sums rounded after every record and every
// file, the overflow each front end wants, and money to two decimals.
#include "collection/value_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/failure.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using collection::Overflow;
using collection::ValueSums;

std::vector<std::uint8_t> bytes_of(const std::vector<data::CoinRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) {
        const auto b = r.encode();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(ValueReportSums, RecordsAndTheirBytesSumAlike) {
    struct Case {
        const char* name;
        std::vector<data::CoinRecord> records;
        float cost, value;
    };
    const float big = 16777216.0f;  // 2^24: above it a float steps by 2
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"quantity times price",
         {coin("1909", "VDB", "04", 3, 1.5f, 1.0f), coin("1910", "", "12", 2, 0.25f, 4.0f)},
         11.0f,
         5.0f},
        // Rounded to single precision after every record: 2^24 + 1 + 1 stays 2^24, where a
        // sum in double would reach 2^24 + 2.
        {"rounded after every record",
         {coin("1909", "", "", 1, big, big), coin("1910", "", "", 1, 1.0f, 1.0f),
          coin("1911", "", "", 1, 1.0f, 1.0f)},
         big,
         big},
        {"negative quantity subtracts",
         {coin("1909", "", "", 5, 2.0f, 1.0f), coin("1910", "", "", -2, 2.0f, 1.0f)},
         3.0f,
         6.0f},
        // The value report counts a blank record as any other.
        {"blank record counted", {coin(" 1909", "", "", 4, 1.0f, 0.5f)}, 2.0f, 4.0f},
    };
    for (const Case& c : cases) {
        const ValueSums from_records = collection::sum_records(c.records);
        const ValueSums from_bytes = collection::sum_record_bytes(bytes_of(c.records));
        EXPECT_EQ(from_records.cost, c.cost) << c.name;
        EXPECT_EQ(from_records.value, c.value) << c.name;
        EXPECT_EQ(from_bytes.cost, c.cost) << c.name;
        EXPECT_EQ(from_bytes.value, c.value) << c.name;
    }
}

TEST(ValueReportSums, OverflowCarriedOnOrFailed) {
    const float huge = std::numeric_limits<float>::max();
    const std::vector<data::CoinRecord> records = {coin("1909", "", "", 32767, huge, 1.0f)};
    // The command line prints what it got.
    EXPECT_TRUE(std::isinf(collection::sum_records(records).value));
    EXPECT_TRUE(std::isinf(collection::sum_record_bytes(bytes_of(records)).value));
    // The screens stop with error 6 before an infinite total is shown.
    for (auto sum : {+[](const std::vector<data::CoinRecord>& r) {
                         return collection::sum_records(r, Overflow::fail);
                     },
                     +[](const std::vector<data::CoinRecord>& r) {
                         return collection::sum_record_bytes(bytes_of(r), Overflow::fail);
                     }}) {
        try {
            sum(records);
            ADD_FAILURE() << "no overflow";
        } catch (const data::Error& f) {
            EXPECT_EQ(f.number, data::error::overflow);
        }
    }
    ValueSums grand{1.0f, huge};
    EXPECT_THROW(collection::add_file(grand, {1.0f, huge}, Overflow::fail), data::Error);
    EXPECT_NO_THROW(collection::add_file(grand, {1.0f, huge}));
    EXPECT_TRUE(std::isinf(grand.value));
}

TEST(ValueReportSums, GrandTotalRoundedFileByFile) {
    ValueSums grand;
    for (float file : {16777216.0f, 1.0f, 1.0f}) collection::add_file(grand, {file, file * 2});
    EXPECT_EQ(grand.cost, 16777216.0f);
    EXPECT_EQ(grand.value, 33554432.0f);  // 2^25 + 2 is a tie, kept at the even 2^25
}

// The figures the open formats store are the numbers the report's texts read as, so a
// database or a spreadsheet shows and sums what the report prints.
TEST(ValueReportMoney, FiguresAreTheNumbersOfTheTexts) {
    const struct {
        double value;
        const char* text;
        double figure;
    } cases[] = {
        {2.675f, "2.68", 2.68},
        {1.005f, "1.01", 1.01},
        {-2.675f, "-2.68", -2.68},
        {0.125f, "0.13", 0.13},  // a tie held exactly goes away from zero
        {834.2999f, "834.30", 834.3},
        {1784342.375f, "1784342.40", 1784342.4},  // its shortest decimal is 1784342.4
        {-0.004f, "0.00", 0.0},
        {0.1 + 0.2, "0.30", 0.3},  // a double rounds from its own shortest decimal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collection::money_text(c.value), c.text) << c.value;
        EXPECT_EQ(collection::money_figure(c.value), c.figure) << c.value;
    }
    EXPECT_TRUE(std::isnan(collection::money_figure(std::nan(""))));
    EXPECT_EQ(collection::money_figure(-HUGE_VAL), -HUGE_VAL);
}

}  // namespace
}  // namespace quarvel::testing
