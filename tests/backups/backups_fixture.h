// The fixture of the backups-folder tests: a collection with its backups folder in the
// test's root, an environment of chosen variables and a clock fixed to one zone.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backups/backups_folder.h"
#include "backups/manifest.h"
#include "backups/quit_backup.h"
#include "backups/sha256.h"
#include "cli/cli_fixture.h"
#include "cli/command_line.h"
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

// One file of a hand-made backup: its member name and bytes.
struct Member {
    std::string name, bytes;
};

// A backup as `quarvel backup` lays it out, but of exactly `files` in this order: MANIFEST
// (with `facts` before its file lines) and SHA256SUMS first, each file's sum its own; then
// `tamper` may change the entries as they go into the archive.
inline void write_archive(const std::filesystem::path& path, const std::vector<Member>& files,
                          const std::string& facts = {},
                          const std::function<void(std::vector<Member>&)>& tamper = {}) {
    std::vector<backups::Listed> listed;
    for (const Member& m : files)
        listed.push_back({backups::sha256_hex(m.bytes), m.bytes.size(), m.name, m.name});
    std::vector<Member> entries = {
        {std::string(backups::manifest_name), facts + backups::manifest_text(listed)},
        {std::string(backups::sums_name), backups::sums_text(listed)}};
    entries.insert(entries.end(), files.begin(), files.end());
    if (tamper) tamper(entries);
    archive* w = archive_write_new();
    archive_write_add_filter_gzip(w);
    archive_write_set_format_ustar(w);
    ASSERT_EQ(archive_write_open_filename(w, path.c_str()), ARCHIVE_OK);
    for (const Member& e : entries) {
        archive_entry* n = archive_entry_new();
        archive_entry_set_pathname(n, e.name.c_str());
        archive_entry_set_filetype(n, AE_IFREG);
        archive_entry_set_perm(n, 0644);
        archive_entry_set_size(n, static_cast<la_int64_t>(e.bytes.size()));
        archive_write_header(w, n);
        if (!e.bytes.empty()) archive_write_data(w, e.bytes.data(), e.bytes.size());
        archive_entry_free(n);
    }
    archive_write_close(w);
    archive_write_free(w);
}

// The bytes of records and descriptions, as the files hold them.
inline std::string bytes_of(const std::vector<data::CoinRecord>& records) {
    std::string out;
    for (const data::CoinRecord& r : records) {
        const auto b = r.encode();
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return out;
}
inline std::string bytes_of(const std::vector<data::FileDescription>& descriptions) {
    std::string out;
    for (const data::FileDescription& d : descriptions) {
        const auto b = d.encode();
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return out;
}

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

// The subcommands, with an environment that points the data folder into the test's root
// (a test adds to `vars` what its commands should see).
class BackupCommandsTest : public BackupsFolderTest {
  public:
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "quarvel");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str(""), err.str("");
        const cli::Run no_terminal = [](cli::Context&) { return 99; };
        return cli::run_command_line(static_cast<int>(argv.size()), argv.data(), no_terminal, out,
                                     err, env_of(vars));
    }
};

}  // namespace quarvel::testing
