// The real name of a folder, the owner-only folders the backups live in, and the file
// system that tells whether a session changed anything.
#include "data/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "data/change_tracking_file_system.h"
#include "data/failure.h"

namespace quarvel::testing {
namespace {

// Runs the folder helpers and the change-tracking file system against a real temporary tree. Each
// test gets its own root holding real/coins, to which it adds links, files or folders, and the
// destructor removes the tree. The path test compares resolved names, the folder test reads
// permission bits back from disk, and the last test runs a table of calls through a fresh tracker
// and asks whether it noticed a change.
class PrivateFolderTest : public ::testing::Test {
  public:
    PrivateFolderTest() {
        std::random_device rd;
        // The temporary folder may itself be reached through a link. Resolving it first lets the
        // expected paths below be compared as plain strings.
        root = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
               ("quarvel-private-" + std::to_string(rd()));
        std::filesystem::create_directories(root / "real" / "coins");
    }
    ~PrivateFolderTest() override {
        std::error_code ec;
        // Owner access is put back before the removal, which needs it to enter and empty the
        // folder. The error_code forms keep a failed cleanup from throwing out of a destructor.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }
    unsigned mode_of(const std::filesystem::path& p) {
        struct stat st {};
        // lstat describes a link itself and not its target, so a link standing in for a folder
        // would not pass on the target's mode.
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    }
    std::filesystem::path root;
};

// Resolution goes as far as the path exists, and the missing rest is tidied by name alone:
// link/lost/deeper/.. becomes real/lost, although neither lost nor deeper is on disk.
TEST_F(PrivateFolderTest, TheRealPathResolvesLinksAndKeepsWhatIsMissing) {
    std::filesystem::create_directory_symlink(root / "real", root / "link");
    const std::string real = (root / "real" / "coins").string();
    struct Case {
        std::string given;
        std::string expected;
    };
    const Case cases[] = {
        {real, real},
        {(root / "link" / "coins").string(), real},
        {(root / "link" / "coins" / ".").string(), real},
        {(root / "link" / "coins" / ".." / "coins").string(), real},
        {(root / "link" / "coins").string() + "//", real},
        // A folder that is gone keeps its name, under its parent's real one.
        {(root / "link" / "lost").string(), (root / "real" / "lost").string()},
        {(root / "link" / "lost" / "deeper" / "..").string(), (root / "real" / "lost").string()},
        {(root / "gone" / "coins").string(), (root / "gone" / "coins").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(data::real_path(c.given), c.expected);
    }
    const auto here = std::filesystem::current_path();
    // Relative names start from the working folder, entered here through the link, yet the answers
    // must use the real name. The working folder belongs to the whole process, so it is put back
    // afterwards.
    std::filesystem::current_path(root / "link");
    EXPECT_EQ(data::real_path("coins"), real);
    EXPECT_EQ(data::real_path("."), (root / "real").string());
    std::filesystem::current_path(here);
}

TEST_F(PrivateFolderTest, FoldersAreMadeForTheOwnerOnlyAndNeverThroughALink) {
    const auto made = root / "xdg" / "quarvel-backups" / "coins-12345678";
    data::make_private_folder(made.string());
    EXPECT_EQ(mode_of(made), 0700u);
    EXPECT_EQ(mode_of(root / "xdg" / "quarvel-backups"), 0700u);
    // One made more open by someone is closed again.
    std::filesystem::permissions(made, std::filesystem::perms::all);
    data::make_private_folder(made.string());
    EXPECT_EQ(mode_of(made), 0700u);

    std::filesystem::create_directory_symlink(root / "real", root / "xdg" / "linked");
    try {
        data::make_private_folder((root / "xdg" / "linked").string());
        ADD_FAILURE() << "a link was taken for the folder";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::path_access);
    }
    std::ofstream(root / "xdg" / "file") << "x";
    EXPECT_THROW(data::make_private_folder((root / "xdg" / "file").string()), data::Error);
    EXPECT_THROW(data::make_private_folder((root / "xdg" / "file" / "below").string()),
                 data::Error);
}

TEST_F(PrivateFolderTest, OnlyACallThatMayHaveChangedAFileCountsAsAChange) {
    const std::string dir = (root / "real" / "coins").string();
    std::ofstream(dir + "/COINMSTR") << "0123456789";
    auto real = data::make_posix_file_system();
    using Call = std::function<void(data::FileSystem&)>;
    struct Case {
        const char* what;
        Call call;
        bool changes;
    };
    const std::string master = dir + "/COINMSTR";
    const Case cases[] = {
        {"reading an existing file",
         [&](data::FileSystem& fs) {
             const int h = fs.open(master);
             char buf[4];
             fs.read_at(h, 0, buf, sizeof buf);
             fs.length(h);
             fs.flush(h);
             fs.close(h);
             fs.kind(master);
             fs.exists(master);
             fs.list_folder(dir);
             fs.folder_state(dir);
             fs.flush_folder(dir);
             fs.close(fs.open_read(master));
         },
         false},
        {"a rename that fails",
         [&](data::FileSystem& fs) {
             EXPECT_THROW(fs.rename(dir + "/NOSUCH", dir + "/OTHER"), data::Error);
         },
         false},
        {"a removal that fails",
         [&](data::FileSystem& fs) { EXPECT_THROW(fs.remove(dir + "/NOSUCH"), data::Error); },
         false},
        {"opening a missing file, which makes it",
         [&](data::FileSystem& fs) { fs.close(fs.open(dir + "/000001A1")); }, true},
        {"a new scratch file",
         [&](data::FileSystem& fs) { fs.close(fs.create_new(dir + "/COINSORT.NEW")); }, true},
        {"a write",
         [&](data::FileSystem& fs) {
             const int h = fs.open(master);
             fs.write_at(h, 0, "9", 1);
             fs.close(h);
         },
         true},
        {"a truncation",
         [&](data::FileSystem& fs) {
             const int h = fs.open(master);
             fs.truncate(h, 5);
             fs.close(h);
         },
         true},
        {"a rename", [&](data::FileSystem& fs) { fs.rename(master, dir + "/COINMSTR.BAK"); }, true},
        {"a link", [&](data::FileSystem& fs) { fs.link(master, dir + "/SECOND"); }, true},
        {"a removal", [&](data::FileSystem& fs) { fs.remove(master); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e);
        std::ofstream(master) << "0123456789";
        data::ChangeTrackingFileSystem fs(*real);
        c.call(fs);
        EXPECT_EQ(fs.changed(), c.changes);
    }
}

}  // namespace
}  // namespace quarvel::testing
