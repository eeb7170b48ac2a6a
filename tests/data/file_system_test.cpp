// The real file system's seam and the name rule under it: the reserved names in every mix
// of capitals, a scratch file that is never an old one opened again, and a file the user may
// read but not write opening for reading.
#include "data/file_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "data/failure.h"

namespace quarvel::testing {
namespace {

// Each reserved name is reserved whole in capitals, in small letters, and with any one of
// its letters small: a folder that ignores case takes each of those for the file itself.
TEST(ReservedNames, EveryMixOfCapitals) {
    for (std::string_view reserved : data::reserved_names) {
        std::vector<std::string> spellings{std::string(reserved)};
        std::string lower(reserved);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        spellings.push_back(lower);
        for (std::size_t i = 0; i < reserved.size(); ++i) {
            if (!std::isupper(static_cast<unsigned char>(reserved[i]))) continue;
            std::string one(reserved);
            one[i] = lower[i];
            spellings.push_back(one);
            std::string all_but_one = lower;
            all_but_one[i] = reserved[i];
            spellings.push_back(all_but_one);
        }
        for (const std::string& name : spellings) {
            EXPECT_TRUE(data::is_reserved_name(name)) << name;
            EXPECT_FALSE(data::is_plain_name(name)) << name;
            EXPECT_THROW(data::require_plain_name(name), data::Error) << name;
        }
    }
}

// The names the program writes beside the collection are what folders of earlier runs hold,
// so each is spelled as it always was, and each is reserved.
TEST(ReservedNames, TheNamedFilesAreTheReservedOnes) {
    struct Case {
        std::string_view name;
        std::string_view on_disk;
    };
    const Case cases[] = {
        {data::master_file_name, "COINMSTR"},        {data::coin_scratch_name, "COINSORT.NEW"},
        {data::master_scratch_name, "COINMSTR.NEW"}, {data::master_backup_name, "COINMSTR.BAK"},
        {data::index_scratch_name, "COINMSTR.TMP"},  {data::change_journal_name, "COINMSTR.JNL"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, c.on_disk);
        EXPECT_TRUE(data::is_reserved_name(c.name)) << c.on_disk;
    }
    EXPECT_EQ(std::size(data::reserved_names), std::size(cases));
}

// A change's scratch files are the prefix and a number, in any mix of capitals.
TEST(ReservedNames, ChangeScratchNames) {
    for (const char* name : {"COINMSTR.J1", "COINMSTR.J42", "coinmstr.j7", "CoinMstr.J123456789"}) {
        EXPECT_TRUE(data::is_change_scratch_name(name)) << name;
        EXPECT_TRUE(data::is_reserved_name(name)) << name;
        EXPECT_FALSE(data::is_plain_name(name)) << name;
    }
}

TEST(ReservedNames, NearMissesArePlainNames) {
    for (const char* name :
         {"COINMSTR1", "COINMST", "COINMSTR.BA", "COINMSTR.BAKE", "XCOINMSTR", "COINSORT",
          "COINSORT.OLD", "COINMSTR.NDX", "000001A1", "COINMSTR.J", "COINMSTR.J1X", "COINMSTR.JN",
          "COINMSTR.J1234567890", "XCOINMSTR.J1", "COINMSTR.J-1"}) {
        EXPECT_FALSE(data::is_change_scratch_name(name)) << name;
        EXPECT_FALSE(data::is_reserved_name(name)) << name;
        EXPECT_TRUE(data::is_plain_name(name)) << name;
    }
}

class PosixFileSystemTest : public ::testing::Test {
  protected:
    PosixFileSystemTest() : fs(data::make_posix_file_system()) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quarvel-fs-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~PosixFileSystemTest() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::unique_ptr<data::FileSystem> fs;
    std::filesystem::path dir;
};

// A scratch file is made fresh: a file already there under its name (a stale scratch, or
// one planted by someone else) is neither opened nor emptied.
TEST_F(PosixFileSystemTest, CreateNewNeverOpensAFileThatIsThere) {
    const auto p = dir / "COINSORT.NEW";
    write(p, "somebody else's bytes");
    try {
        const int h = fs->create_new(p.string());
        fs->close(h);
        ADD_FAILURE() << "create_new opened the file that was there";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::file_exists);
    }
    EXPECT_EQ(read(p), "somebody else's bytes");

    const int h = fs->create_new((dir / "FRESH.NEW").string());
    fs->close(h);
    EXPECT_TRUE(std::filesystem::exists(dir / "FRESH.NEW"));
}

// A file the user may read but not write (its permissions, a folder of someone else's)
// still opens for the functions that only read; a write to it is error 70. Root passes
// every permission check, so as root the open runs in a child that has become `nobody`.
TEST_F(PosixFileSystemTest, AFileWithoutWritePermissionOpensForReading) {
    const auto p = dir / "000001A1";
    write(p, "0123456789");
    std::filesystem::permissions(p, std::filesystem::perms::owner_read |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                 std::filesystem::perms::others_exec);
    enum Outcome { opened = 0, open_failed = 1, read_wrong = 2, write_allowed = 3, no_user = 4 };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
             setresuid(nobody, nobody, nobody) != 0)) {
            _exit(no_user);
        }
        // Not reachable as `nobody` (a private temporary folder): nothing to learn here.
        if (access(dir.c_str(), X_OK) != 0) _exit(no_user);
        auto child_fs = data::make_posix_file_system();
        int h = -1;
        try {
            h = child_fs->open(p.string());
        } catch (const data::Error&) {
            _exit(open_failed);
        }
        char buf[10] = {};
        if (child_fs->read_at(h, 0, buf, sizeof buf) != sizeof buf ||
            std::string(buf, sizeof buf) != "0123456789") {
            _exit(read_wrong);
        }
        try {
            child_fs->write_at(h, 0, "X", 1);
        } catch (const data::Error& f) {
            _exit(f.number == data::error::permission_denied ? opened : write_allowed);
        }
        _exit(write_allowed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == no_user) {
        GTEST_SKIP() << "no unprivileged user can reach " << dir << "; the case did not run";
    }
    EXPECT_NE(WEXITSTATUS(status), open_failed) << "the file did not open for reading";
    EXPECT_NE(WEXITSTATUS(status), read_wrong) << "the file opened but read wrong";
    EXPECT_NE(WEXITSTATUS(status), write_allowed) << "a write was not refused as error 70";
    EXPECT_EQ(WEXITSTATUS(status), opened);
    EXPECT_EQ(read(p), "0123456789");
}

}  // namespace
}  // namespace quarvel::testing
