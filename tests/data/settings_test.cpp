// The one reading of the environment: each variable reaches its setting, each default holds
// when the variable is unset or empty, and values that cannot be meant are not taken.
#include "data/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarvel::testing {
namespace {

TEST(Settings, EachVariableReachesItsSettingAndEachDefaultHoldsWithoutIt) {
    using Show = std::function<std::string(const data::Settings&)>;
    const auto text = [](const std::optional<std::string>& v) { return v.value_or("(none)"); };
    struct Case {
        const char* variable;
        std::string value;  // set to this; empty stands for unset too
        std::string expected;
        std::string unset;  // what it reads as without the variable
        Show show;
    };
    const std::vector<Case> cases = {
        {"QUARVEL_DRIVE_A", "/mnt/a", "/mnt/a", "A", [](auto& s) { return s.drive_a; }},
        {"QUARVEL_DRIVE_B", "floppy", "floppy", "B", [](auto& s) { return s.drive_b; }},
        {"QUARVEL_PRINTER", "|lp", "|lp", "", [](auto& s) { return s.printer; }},
        {"QUARVEL_PRINTER_CHARSET", "cp437", "cp437", "",
         [](auto& s) { return s.printer_charset; }},
        {"QUARVEL_BACKUPS", "2", "2 valid", "10 valid",
         [](auto& s) {
             return std::to_string(s.backups_kept) + (s.backups_valid ? " valid" : " invalid");
         }},
        {"QUARVEL_BACKUPS", "0", "0 valid", "10 valid",
         [](auto& s) {
             return std::to_string(s.backups_kept) + (s.backups_valid ? " valid" : " invalid");
         }},
        // Not a number of backups: the default count, but said to be no setting of one.
        {"QUARVEL_BACKUPS", "two", "10 invalid two", "10 valid ",
         [](auto& s) {
             return std::to_string(s.backups_kept) + (s.backups_valid ? " valid " : " invalid ") +
                    s.backups_text;
         }},
        {"QUARVEL_BACKUPS", "-1", "10 invalid", "10 valid",
         [](auto& s) {
             return std::to_string(s.backups_kept) + (s.backups_valid ? " valid" : " invalid");
         }},
        {"QUARVEL_DATA", "coins", "coins", "(none)",
         [&](auto& s) { return text(s.named_collection); }},
        {"XDG_DATA_HOME", "/x/data", "/x/data", "(none)",
         [&](auto& s) { return text(s.data_home); }},
        // A relative folder would move with the current one.
        {"XDG_DATA_HOME", "data", "(none)", "(none)", [&](auto& s) { return text(s.data_home); }},
        {"XDG_STATE_HOME", "/x/state", "/x/state", "(none)",
         [&](auto& s) { return text(s.state_home); }},
        {"HOME", "/home/ann", "/home/ann", "(none)", [&](auto& s) { return text(s.home); }},
        {"HOME", "ann", "(none)", "(none)", [&](auto& s) { return text(s.home); }},
        {"TMPDIR", "/scratch", "/scratch", "/tmp", [](auto& s) { return s.scratch_parent; }},
        {"TMPDIR", "scratch", "/tmp", "/tmp", [](auto& s) { return s.scratch_parent; }},
        {"COLUMNS", "132", "132", "(none)", [&](auto& s) { return text(s.columns); }},
        {"TERM", "xterm", "xterm", "(none)", [&](auto& s) { return text(s.term); }},
        {"NO_COLOR", "1", "yes", "no", [](auto& s) { return s.no_color ? "yes" : "no"; }},
        {"ESCDELAY", "100", "100", "(none)", [&](auto& s) { return text(s.escape_delay); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        EXPECT_EQ(c.show(data::read_settings(data::fixed_environment({{c.variable, c.value}}))),
                  c.expected);
        EXPECT_EQ(c.show(data::read_settings(data::fixed_environment({}))), c.unset);
        EXPECT_EQ(c.show(data::read_settings(data::fixed_environment({{c.variable, ""}}))),
                  c.unset);
    }
}

}  // namespace
}  // namespace quarvel::testing
