// A price list's value column read at its edges: nothing is a price to set, a minus zero is
// the zero the record stores, and only below that is a row refused.
#include "exchange/revaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace quarvel::testing {
namespace {

TEST(PriceListValue, ZeroIsAPriceAndOnlyBelowItIsRefused) {
    struct Case {
        std::string value;
        float read;           // the price the row sets, when it is taken
        std::string refusal;  // the problem the row is refused with; empty when it is taken
    } cases[] = {
        {"0", 0.0f, ""},
        {"-0", 0.0f, ""},
        {"0.01", 0.01f, ""},
        {"-0.01", 0.0f, "\"-0.01\": a value is 0 or more"},
    };
    const std::unique_ptr<data::FileSystem> fs = data::make_posix_file_system();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::istringstream in("file,date,value\n000005A1,1942-D," + c.value + "\n");
        exchange::RevalueRequest request;
        request.input = "-";
        const exchange::Revaluation r = exchange::read_revaluation(request, *fs, &in);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.problems.count(), 0u);
            ASSERT_EQ(r.rows.size(), 1u);
            EXPECT_EQ(r.rows[0].value, c.read);
            EXPECT_FALSE(std::signbit(r.rows[0].value));  // stored as the zero a record holds
        } else {
            EXPECT_TRUE(r.rows.empty());
            ASSERT_EQ(r.problems.reported().size(), 1u);
            EXPECT_EQ(r.problems.reported()[0].column, "value");
            EXPECT_EQ(r.problems.reported()[0].reason, c.refusal);
        }
    }
}

}  // namespace
}  // namespace quarvel::testing
