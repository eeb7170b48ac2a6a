// What a stored field may hold: the grade as Add Entries and import take it and as check
// judges it, control bytes, and names and texts as messages show them.
#include "rules/stored_fields.h"

#include <gtest/gtest.h>

#include "rules/escaped_name.h"
#include "rules/imported_fields.h"

namespace quarvel::testing {
namespace {

TEST(StoredFields, GradesAsImportReadsThem) {
    struct Case {
        std::string entry;
        const char* stored;  // nullptr: refused
        bool usual;          // of what is stored
    };
    const Case cases[] = {
        {"", "", true},
        {"06", "06", true},
        {"6", "06", true},
        {"1", "01", true},
        {"9", "09", true},
        {"0", nullptr, false},
        {"A", nullptr, false},
        {" ", nullptr, false},
        {"70", "70", true},
        {"71", "71", false},
        {"00", "00", false},
        {"MS", "MS", false},
        {"7 ", "7 ", false},
        {" 7", " 7", false},
        {"123", nullptr, false},
        {"\x90"
         "1",
         "\x90"
         "1",
         false},
    };
    for (const Case& c : cases) {
        const auto got = rules::read_imported_grade(c.entry).value;
        if (c.stored == nullptr) {
            EXPECT_FALSE(got.has_value()) << '"' << c.entry << '"';
            continue;
        }
        ASSERT_TRUE(got.has_value()) << '"' << c.entry << '"';
        EXPECT_EQ(*got, c.stored);
        const std::string two = got->empty() ? std::string("  ") : *got;
        EXPECT_EQ(rules::is_usual_grade(two), c.usual) << '"' << c.entry << '"';
        // Add Entries takes exactly what import stores, but for the one-digit reading.
        EXPECT_EQ(rules::is_grade_entry(c.entry), c.entry.size() != 1) << '"' << c.entry << '"';
    }
    // The zero bytes of a record read past its file's end are no grade.
    EXPECT_TRUE(rules::is_usual_grade(std::string(2, '\0')));
}

TEST(StoredFields, ControlBytesAndTheirEscapes) {
    struct Case {
        std::string bytes;
        bool control;
        const char* name;  // code page 437 bytes as a message shows them
    };
    const Case cases[] = {
        {"000025A1", false, "000025A1"},
        {"\x90"
         "CU",
         false, "\u00C9CU"},
        {"A\x1B[2J", true, "A\\x1B[2J"},
        {"A\nB\t", true, "A\\x0AB\\x09"},
        {"DEL\x7F", true, "DEL\\x7F"},
        {"C:\\X", false, "C:\\\\X"},
        {std::string("\0", 1), true, "\\x00"},
        {"\xF8\xFF", false, "\u00B0\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::holds_control_byte(c.bytes), c.control) << rules::escaped_name(c.bytes);
        EXPECT_EQ(rules::escaped_name(c.bytes), c.name);
    }
    // UTF-8 text from outside keeps its characters and escapes the same bytes.
    EXPECT_EQ(rules::escaped_text("\u00C9\x1B\\"), "\u00C9\\x1B\\\\");
    // A message line holding a name escaped already keeps its escapes as they are.
    EXPECT_EQ(rules::escaped_controls("\u00C9\\x1B\x1B\n"), "\u00C9\\x1B\\x1B\\x0A");
}

TEST(StoredFields, WellFormedUtf8) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"plain", true},
        {"\u00C9CU \u00BD \u2591", true},
        {"\xF0\x9F\xAA\x99", true},
        {"\xC9"
         "CU",
         false},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::is_utf8(c.text), c.utf8) << rules::escaped_text(c.text);
}

}  // namespace
}  // namespace quarvel::testing
