// How an archive names the collection's files.
#include "backups/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel::testing {
namespace {

TEST(ArchiveNames, MapToTheirUtf8AndBack) {
    struct Case {
        std::string file, member;
    };
    for (const Case& c : std::vector<Case>{{"\x90"
                                            "CU",
                                            "\xc3\x89"
                                            "CU"},
                                           {"a b", "a b"},
                                           {"\x1b\x7f", "\x1b\x7f"},
                                           {"\xff", "\xc2\xa0"}}) {
        EXPECT_EQ(backups::member_name(c.file), c.member);
        EXPECT_EQ(backups::file_name_of_member(c.member), c.file);
    }
    // A second spelling of a name (the glyph of a control byte), or no UTF-8: refused.
    for (const char* member : {"\xe2\x98\xba", "\xc3", "\xff", "\xe2\x82\xac"})
        EXPECT_FALSE(backups::file_name_of_member(member)) << member;
    EXPECT_EQ(backups::shown_name("a\\b\n\x90"), "a\\\\b\\x0A\xc3\x89");
}

}  // namespace
}  // namespace quarvel::testing
