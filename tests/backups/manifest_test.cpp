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

// Restore writes the master file, coin files, and plain files inside either drive folder;
// every other name could reach outside the folder it fills.
TEST(ArchiveNames, RestoreTakesPlainNamesInTheFolderAndBothDriveFolders) {
    struct Case {
        const char* name;
        bool safe;
    };
    for (const Case& c : std::vector<Case>{{"COINMSTR", true},
                                           {"000001A1", true},
                                           {"A/COINMSTR.NDX", true},
                                           {"A/000001A1.NDX", true},
                                           {"B/COINMSTR.NDX", true},
                                           {"B/000001A1.NDX", true},
                                           {"C/000001A1.NDX", false},
                                           {"a/000001A1.NDX", false},
                                           {"A/", false},
                                           {"B/", false},
                                           {"B/..", false},
                                           {"B/A/000001A1", false},
                                           {"AB/000001A1", false},
                                           {"../000001A1", false},
                                           {"/000001A1", false},
                                           {"", false}}) {
        EXPECT_EQ(backups::safe_entry_name(c.name), c.safe) << c.name;
    }
}

}  // namespace
}  // namespace quarvel::testing
