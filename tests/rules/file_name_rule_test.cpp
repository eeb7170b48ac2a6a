// The file-name rule: first names, successors, and the search of the master file and the
// data directory for a free name.
#include "rules/file_name_rule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/failure.h"
#include "data/file_names.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

using rules::first_name;
using rules::successor_name;

TEST(FirstName, FromTheFaceValueText) {
    struct Case {
        const char* text;
        const char* name;
    };
    for (Case c : {Case{"25", "000025A1"}, Case{"25.0", "0002500A"}, Case{".5", "0000005A"},
                   Case{"2.5", "0000205A"}, Case{"123456", "123456A1"}, Case{"1", "000001A1"},
                   Case{"1.2.3", "0010203A"}}) {
        EXPECT_EQ(first_name(c.text).value_or("<none>"), c.name) << c.text;
    }
}

TEST(FirstName, TextLongerThanSixHasNone) {
    EXPECT_FALSE(first_name("1234567").has_value());
    EXPECT_EQ(first_name("123456").value_or(""), "123456A1");
}

TEST(SuccessorName, CountsSerialThenSeries) {
    struct Case {
        const char* name;
        const char* next;  // nullptr: TOO MANY FILES
    };
    for (Case c :
         {Case{"000025A1", "000025A2"}, Case{"000025A3", "000025A4"}, Case{"000025A9", "000025B1"},
          Case{"000025Y9", "000025Z1"}, Case{"000025Z8", "000025Z9"}, Case{"000025Z9", nullptr},
          Case{"0000005A", "0000005B"}, Case{"0000005Y", "0000005Z"}, Case{"0000005Z", nullptr},
          Case{"PENNY   ", "PENNY  !"}}) {
        auto got = successor_name(c.name);
        if (c.next == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.name << " gave " << got.value_or("");
        } else {
            EXPECT_EQ(got.value_or("<none>"), c.next) << c.name;
        }
    }
}

class NewFileNameTest : public SessionTest {
  protected:
    std::optional<std::string> new_file_name(float face, const char* text) {
        return data::new_file_name(s.fs, s.master(), s.master_count, face, text);
    }
    std::optional<std::string> name_for(float face, const char* text) {
        open_master();
        return new_file_name(face, text);
    }
};

TEST_F(NewFileNameTest, FirstNameWhenNoneHasTheFaceValue) {
    write_master({description(3, "DIME", "MERCURY", 10, "1916", "000010A1")});
    EXPECT_EQ(name_for(25, "25").value_or(""), "000025A1");
}

TEST_F(NewFileNameTest, SuccessorOfTheGreatestNameOfThatFaceValue) {
    // Out of order on purpose, and a greater name of another face value that must not count.
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025A2"),
                  description(1, "QUARTER", "B", 25, "1900", "000025A3"),
                  description(1, "HALF", "C", 50, "1900", "000050A7"),
                  description(1, "QUARTER", "D", 25, "1900", "000025A1")});
    EXPECT_EQ(name_for(25, "25").value_or(""), "000025A4");
}

TEST_F(NewFileNameTest, NinthSerialAndLastSeries) {
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025A9")});
    EXPECT_EQ(name_for(25, "25").value_or(""), "000025B1");
    s.close_all();
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025Z9")});
    EXPECT_FALSE(name_for(25, "25").has_value());
}

TEST_F(NewFileNameTest, TextWithPointMatchesByValue) {
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025A1")});
    EXPECT_EQ(name_for(25, "25.0").value_or(""), "000025A2");
    s.close_all();
    write_master({description(1, "DIME", "A", 10, "1900", "000010A1")});
    EXPECT_EQ(name_for(25, "25.0").value_or(""), "0002500A");
}

TEST_F(NewFileNameTest, NamesInUseElsewhereAreSteppedOver) {
    // A name typed by hand into another series, and a non-empty coin file that no
    // description names: neither may be written over. An empty file is free.
    write_master({description(3, "SMALL CENT", "HAND NAMED", 1, "1859", "000025A1"),
                  description(1, "QUARTER", "A", 25, "1900", "000025A2")});
    write_coins("000025A3", numbered_coins(2));
    write_bytes("000025A4", "");
    EXPECT_EQ(name_for(25, "25").value_or(""), "000025A4");
    s.close_all();
    write_master({description(3, "SMALL CENT", "HAND NAMED", 1, "1859", "000025A1")});
    EXPECT_EQ(name_for(25, "25").value_or(""), "000025A2");
}

TEST_F(NewFileNameTest, HalfCent) {
    write_master({});
    EXPECT_EQ(name_for(0.5f, ".5").value_or(""), "0000005A");
    s.close_all();
    write_master({description(1, "HALF CENT", "A", 0.5f, "1793", "0000005A")});
    EXPECT_EQ(name_for(0.5f, ".5").value_or(""), "0000005B");
}

TEST_F(NewFileNameTest, SevenCharacterTextFailsOnlyWithoutMatch) {
    write_master({description(1, "BIG", "A", 1234567, "1900", "XYZ   A1")});
    EXPECT_EQ(name_for(1234567, "1234567").value_or(""), "XYZ   A2");
    s.close_all();
    write_master({});
    open_master();
    try {
        new_file_name(1234567, "1234567");
        FAIL() << "no failure";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, 5);
    }
}

TEST_F(NewFileNameTest, OnlyCountedDescriptions) {
    write_master({description(1, "QUARTER", "A", 25, "1900", "000025A1"),
                  description(1, "QUARTER", "B", 25, "1900", "000025A5")});
    open_master();
    s.master_count = 1;  // the second lies past the count
    EXPECT_EQ(new_file_name(25, "25").value_or(""), "000025A2");
}

// Many names at once, as import gives them: each one given is taken and is the greatest of
// its face value from then on.
TEST_F(NewFileNameTest, ManyNamesFollowEachOtherAndTheFolder) {
    const std::vector<data::FileDescription> master = {
        description(1, "QUARTER", "A", 25, "1900", "000025A2"),
        description(1, "CENT", "B", -0.0f, "1900", "ZERO"),
        description(1, "NAN", "C", std::nanf(""), "1900", "000099Z9")};
    write_coins("000025A4", numbered_coins(1));
    data::NewFileNames names(s.fs, "", master);
    std::vector<std::string> given;
    for (int i = 0; i < 3; ++i) given.push_back(names.next(25, "25").value_or("<none>"));
    EXPECT_EQ(given, (std::vector<std::string>{"000025A3", "000025A5", "000025A6"}));
    // 0 and -0 are one face value; a face value that is not a number matches none.
    EXPECT_EQ(names.next(0.0f, "0").value_or(""), "ZERO   !");
    EXPECT_EQ(names.next(std::nanf(""), "99").value_or(""), "000099A1");
    names.take("000010A1", 10);
    EXPECT_EQ(names.next(10, "10").value_or(""), "000010A2");
}

TEST_F(NewFileNameTest, CaseBlindNamesStepOverTwinsThatDifferOnlyByCase) {
    // A name typed by hand in small letters, of another face value.
    const std::vector<data::FileDescription> master = {
        description(1, "QUARTER", "A", 1, "1900", "000025a1")};
    write_coins("000010a1", {});  // even an empty twin: on FAT it is the same file
    data::NewFileNames blind(s.fs, "", master, data::NewFileNames::CaseBlind{{"000010a1"}});
    EXPECT_EQ(blind.next(25, "25").value_or(""), "000025A2");
    EXPECT_EQ(blind.next(10, "10").value_or(""), "000010A2");
    EXPECT_TRUE(blind.taken("000025A2"));
    EXPECT_TRUE(blind.taken("000025a2"));
    EXPECT_TRUE(blind.taken("000025A1"));
    // The screens' rule keeps case: the twins are other names there.
    data::NewFileNames exact(s.fs, "", master);
    EXPECT_EQ(exact.next(10, "10").value_or(""), "000010A1");
}

}  // namespace
}  // namespace quarvel::testing
