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

TEST_F(BackupCommandsTest, AnArchiveNeedsAFileAndABackupsFolderAFolder) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(run({"--data", dir.string(), "backup", "-o", "-"}), cli::status::usage);
    // The usage line follows, as after every usage error.
    EXPECT_TRUE(err.str().starts_with(
        "quarvel backup: -o -: a backup is read back after it is written, so it cannot go "
        "to standard output; name a file\nusage: quarvel "))
        << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(here) / "-"));

    std::filesystem::create_directories(root / "xdg");
    write_bytes(root / "xdg" / "quarvel-backups", "");
    EXPECT_EQ(run({"--data", dir.string(), "backup"}), cli::status::io_error);
    EXPECT_EQ(err.str(), "quarvel backup: " + (root / "xdg" / "quarvel-backups").string() +
                             ": not a folder\n");
}

TEST_F(BackupCommandsTest, BackupsMadeThroughALinkAreFoundOnceItDangles) {
    std::filesystem::create_directory_symlink(dir, root / "link");
    const std::string link = (root / "link").string();
    ASSERT_EQ(run({"--data", link, "backup"}), 0) << err.str();
    const std::string made = out.str().substr(0, out.str().find(':'));
    // The collection is moved away; the link is left pointing at nothing.
    std::filesystem::rename(dir, root / "moved");
    ASSERT_EQ(run({"backups", "--from", link}), 0) << err.str();
    EXPECT_NE(out.str().find(made), std::string::npos) << out.str() << err.str();
    ASSERT_EQ(run({"restore", "--latest", "--from", link, "--data", (root / "again").string()}), 0)
        << err.str();
    EXPECT_EQ(snapshot(root / "again"), snapshot(root / "moved"));

    // Where none can be found, both say where backups are kept and how to list them.
    const std::string other = (root / "other").string();
    const std::string kept = "; the backups of every collection are kept in " +
                             (root / "xdg" / "quarvel-backups").string() + ", a folder each (ls " +
                             (root / "xdg" / "quarvel-backups").string() + " lists them)\n";
    ASSERT_EQ(run({"backups", "--from", other}), 0);
    const std::string listed = err.str();
    EXPECT_NE(listed.find(kept), std::string::npos) << listed;
    EXPECT_EQ(run({"restore", "--latest", "--from", other, "--data", (root / "x").string()}),
              cli::status::io_error);
    EXPECT_EQ(err.str().substr(err.str().find(':')), listed.substr(listed.find(':')));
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
