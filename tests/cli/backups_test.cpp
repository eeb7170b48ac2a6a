// The backup commands over the backups folder: backup without -o, backups, restore --latest.
#include "cli/backups.h"

#include "backups/backups_fixture.h"
#include "backups/backups_folder.h"

namespace quarvel::testing {
namespace {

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

}  // namespace
}  // namespace quarvel::testing
