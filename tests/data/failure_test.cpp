// The one error type: how describe() words each mix of number, errno, path and message, and
// the scratch names a failure never shows in place of the name the user gave.
#include "data/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/collection_folder.h"
#include "data/replace_file.h"
#include "support/faulty_file_system.h"

namespace quarvel::testing {
namespace {

TEST(Describe, EachMixOfNumberErrnoPathAndMessage) {
    struct Case {
        const char* what;
        data::Error error;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"the system's reason after the path",
         data::Error(data::error::file_not_found, ENOENT, "coins/000001A1"),
         "coins/000001A1: No such file or directory"},
        {"no path: the reason alone", data::Error(data::error::permission_denied, EACCES),
         "Permission denied"},
        {"no errno: what the number means", data::Error(data::error::path_access, 0, "COINMSTR"),
         "COINMSTR: a link, or not a regular file"},
        {"the number alone", data::Error(data::error::file_not_found), "no such file"},
        {"a number the table lacks", data::Error(data::error::illegal_function_call), "error 5"},
        {"the program's own words win over the errno",
         data::Error(data::error::device_fault, EPIPE, "|lpr", "the printer command failed"),
         "|lpr: the printer command failed"},
        {"a message without a path", data::Error(0, 0, {}, "name one ARCHIVE"), "name one ARCHIVE"},
        {"nothing known", data::Error(), "failed"},
        {"control bytes of a name escaped", data::Error(data::error::disk_full, ENOSPC, "E\x1B[2J"),
         "E\\x1B[2J: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(data::describe(c.error), c.want);
        EXPECT_EQ(std::string(c.error.what()), c.want);
    }
}

// The errno-made failure keeps the errno and the path and takes the table's number.
TEST(Describe, AFailureFromAnErrnoCarriesAllThree) {
    try {
        data::fail_with_errno(ENOENT, "X");
        FAIL() << "nothing thrown";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number, data::error::file_not_found);
        EXPECT_EQ(e.errno_value, ENOENT);
        EXPECT_EQ(data::describe(e), "X: No such file or directory");
    }
}

// Every call on a name ending in `suffix` fails with ENOENT, naming that file, as the real
// file system's failures do.
class FailsOnName : public data::ForwardingFileSystem {
  public:
    FailsOnName(data::FileSystem& inner, std::string suffix)
        : ForwardingFileSystem(inner), suffix_(std::move(suffix)) {}
    int open(const std::string& path) override {
        check(path);
        return ForwardingFileSystem::open(path);
    }
    int create_new(const std::string& path) override {
        check(path);
        return ForwardingFileSystem::create_new(path);
    }

  private:
    void check(const std::string& path) const {
        if (path.ends_with(suffix_)) data::fail_with_errno(ENOENT, path);
    }
    std::string suffix_;
};

class ScratchNames : public ::testing::Test {
  protected:
    ScratchNames() {
        std::random_device random;
        root = std::filesystem::temp_directory_path() /
               ("quarvel-failure-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(root);
    }
    ~ScratchNames() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::unique_ptr<data::FileSystem> real = data::make_posix_file_system();
};

// A new collection is written as COINMSTR.NEW and renamed: the user named the folder.
TEST_F(ScratchNames, ANewCollectionNamesTheFolderNotItsScratchFile) {
    FailsOnName fs(*real, "COINMSTR.NEW");
    const std::string folder = (root / "coins").string();
    std::filesystem::create_directory(folder);
    try {
        data::create_collection(fs, folder);
        FAIL() << "nothing thrown";
    } catch (const data::Error& f) {
        EXPECT_EQ(data::describe(f), folder + ": No such file or directory");
        EXPECT_EQ(f.number, data::error::file_not_found);
    }
}

// A whole file replaced through a scratch file: the failure names the file being replaced.
TEST_F(ScratchNames, AReplacedFileIsNamedForItsScratchFile) {
    FailsOnName fs(*real, ".NEW");
    const std::string target = (root / "COINMSTR").string();
    const std::vector<std::uint8_t> bytes(4, 0);
    try {
        data::replace_file(fs, target, (root / "COINMSTR.NEW").string(), bytes);
        FAIL() << "nothing thrown";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.path, target);
        EXPECT_EQ(f.errno_value, ENOENT);
    }
    EXPECT_FALSE(std::filesystem::exists(root / "COINMSTR.NEW"));
}

}  // namespace
}  // namespace quarvel::testing
