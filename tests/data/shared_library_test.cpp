// Libraries opened on demand: a missing library or symbol is an error that names it, never a
// null function to call.
#include "data/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quarvel::testing {
namespace {

std::string failure_of(void (*attempt)()) {
    try {
        attempt();
    } catch (const data::LibraryMissing& e) {
        return e.what();
    }
    return "";
}

TEST(SharedLibrary, GivesTheFunctionsOfALibrary) {
    const data::SharedLibrary libc("libc.so.6");
    const auto length = reinterpret_cast<decltype(&std::strlen)>(libc.symbol("strlen"));
    EXPECT_EQ(length("QUARTER"), 7u);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamed) {
    EXPECT_NE(failure_of([] {
                  data::SharedLibrary("libquarvel-none.so.1");
              }).find("cannot load libquarvel-none.so.1: "),
              std::string::npos);
    EXPECT_NE(failure_of([] {
                  data::SharedLibrary("libc.so.6").symbol("quarvel_none");
              }).find("no quarvel_none in libc.so.6: "),
              std::string::npos);
}

}  // namespace
}  // namespace quarvel::testing
