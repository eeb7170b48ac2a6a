// The fixture of the backups-folder tests: a collection with its backups folder in the
// test's root, an environment of chosen variables and a clock fixed to one zone.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backups/backups_folder.h"
#include "backups/quit_backup.h"
#include "cli/cli_fixture.h"
#include "data/places.h"
#include "support/harness.h"

namespace quarvel::testing {

// An environment of exactly these variables.
inline data::Environment env_of(const std::map<std::string, std::string>& vars) {
    return data::fixed_environment({vars.begin(), vars.end()});
}

// Times are shown as the wall clock reads them; the tests fix the clock's zone.
class UtcClock {
  public:
    UtcClock() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    ~UtcClock() {
        if (saved_.empty()) {
            ::unsetenv("TZ");
        } else {
            ::setenv("TZ", saved_.c_str(), 1);
        }
        ::tzset();
    }

  private:
    std::string saved_;
};

inline constexpr std::time_t christmas = 1798156800;  // 2026-12-25 00:00:00 UTC

class BackupsFolderTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(1, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
        write_coins("000001A1", {coin("1859", "", "12", 1, 2, 1)});
        vars["XDG_DATA_HOME"] = (root / "xdg").string();
    }
    data::Environment env() const { return env_of(vars); }
    std::string folder() { return backups::backups_folder(env(), dir.string()); }
    backups::QuitBackup quit(std::time_t when) {
        out.str(""), err.str("");
        const backups::Job job{dir.string(), fs,
                               [this](const std::string& line) { err << line << '\n'; }};
        return backups::make_quit_backup(job, dir.string(), {}, env(), when);
    }
    std::vector<std::string> names() {
        std::vector<std::string> found;
        if (!std::filesystem::exists(folder())) return found;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::map<std::string, std::string> vars;
    UtcClock utc;
};

}  // namespace quarvel::testing
