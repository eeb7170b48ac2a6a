// The backup commands over the backups folder: backup without -o, backups, restore --latest.
#include "cli/backups.h"

#include "backups/backups_fixture.h"
#include "backups/backups_folder.h"

namespace quarvel::testing {
namespace {

// The subcommands read the process's environment; this one points it into the test's root.
class BackupCommandsTest : public BackupsFolderTest {
  public:
    void SetUp() override {
        BackupsFolderTest::SetUp();
        if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
        ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "quarvel");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str(""), err.str("");
        const cli::Run no_terminal = [](cli::Context&) { return 99; };
        return cli::run_command_line(static_cast<int>(argv.size()), argv.data(), no_terminal, out,
                                     err);
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(BackupCommandsTest, BackupWritesIntoTheBackupsFolderAndRestoreLatestFindsIt) {
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(run({"--data", dir.string(), "backup"}), 0) << err.str();
    const std::vector<std::string> made = names();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(backups::parse_backup_name(made[0]).has_value());
    EXPECT_EQ(backups::parse_backup_name(made[0])->kind, backups::BackupKind::manual);
    EXPECT_EQ(out.str(), folder() + "/" + made[0] + ": 2 files\n");
    EXPECT_FALSE(std::filesystem::exists(dir / made[0]));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(here) / made[0]));

    ASSERT_EQ(run({"backups", "--from", dir.string()}), 0) << err.str();
    EXPECT_NE(out.str().find("  2 files  "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(folder() + "/" + made[0] + "\n"), std::string::npos);

    ASSERT_EQ(
        run({"restore", "--latest", "--from", dir.string(), "--data", (root / "again").string()}),
        0)
        << err.str();
    EXPECT_EQ(snapshot(root / "again"), snapshot(dir));

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case refused[] = {
        {{"restore", "--data", (root / "x").string()}, cli::status::usage},
        {{"restore", "a.tar.gz", "--latest", "--data", (root / "x").string()}, cli::status::usage},
        {{"restore", "a.tar.gz", "--from", dir.string(), "--data", (root / "x").string()},
         cli::status::usage},
        {{"restore", "--latest", "--from", root.string(), "--data", (root / "x").string()},
         cli::status::io_error},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args[1]);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_FALSE(std::filesystem::exists(root / "x"));
    }
    // A damaged backup is listed as one, and the listing says so by its status.
    write_bytes(folder() + "/quarvel-backup-20200101-000000.tar.gz", "not an archive");
    EXPECT_EQ(run({"backups", "--data", dir.string()}), cli::status::failed);
    EXPECT_NE(out.str().find("? files"), std::string::npos) << out.str();
}

// Without --from the backups are those of the collection in the current folder; the --data
// folder is the new one, which has none.
TEST_F(BackupCommandsTest, RestoreLatestWithoutFromTakesTheCurrentFoldersBackups) {
    ASSERT_EQ(run({"--data", dir.string(), "backup"}), 0) << err.str();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const int status = run({"restore", "--latest", "--data", (root / "again").string()});
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_EQ(snapshot(root / "again"), snapshot(dir));
}

}  // namespace
}  // namespace quarvel::testing
