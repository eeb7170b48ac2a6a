// The folders a restore makes for a new collection: each one durable in its parent before
// anything is written in it, and none left behind by a failure.
#include "data/collection_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/failure.h"
#include "support/faulty_file_system.h"

namespace quarvel::testing {
namespace {

// Logs the folders made and flushed, and fails the flush numbered `fail_flush` (from 1).
class FolderLog : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::vector<std::string> calls;
    int fail_flush = 0;

    void create_folder(const std::string& p) override {
        calls.push_back("make " + p);
        ForwardingFileSystem::create_folder(p);
    }
    void flush_folder(const std::string& p) override {
        if (++flushes_ == fail_flush) throw data::Error{data::error::device_io, EIO, p};
        calls.push_back("flush " + p);
        ForwardingFileSystem::flush_folder(p);
    }

  private:
    int flushes_ = 0;
};

class CollectionFolderTest : public ::testing::Test {
  public:
    CollectionFolderTest() {
        std::random_device rd;
        root = (std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                ("quarvel-folders-" + std::to_string(rd())))
                   .string();
        std::filesystem::create_directory(root);
    }
    ~CollectionFolderTest() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    std::unique_ptr<data::FileSystem> posix = data::make_posix_file_system();
};

TEST_F(CollectionFolderTest, EachFolderMadeIsFlushedInItsParentAndAFailureTakesThemBack) {
    FolderLog fs(*posix);
    EXPECT_EQ(data::make_missing_folders(fs, root + "/a/b"),
              (std::vector<std::string>{root + "/a", root + "/a/b"}));
    EXPECT_EQ(fs.calls,
              (std::vector<std::string>{"make " + root + "/a", "flush " + root,
                                        "make " + root + "/a/b", "flush " + root + "/a"}));
    // Folders already there are neither made nor flushed again.
    fs.calls.clear();
    EXPECT_EQ(data::make_missing_folders(fs, root + "/a/b/c"),
              (std::vector<std::string>{root + "/a/b/c"}));
    EXPECT_EQ(fs.calls,
              (std::vector<std::string>{"make " + root + "/a/b/c", "flush " + root + "/a/b"}));

    for (int fail : {1, 2, 3}) {
        FolderLog failing(*posix);
        failing.fail_flush = fail;
        EXPECT_THROW(data::make_missing_folders(failing, root + "/x/y/z"), data::Error) << fail;
        EXPECT_FALSE(std::filesystem::exists(root + "/x")) << "flush " << fail << " failed";
    }
}

}  // namespace
}  // namespace quarvel::testing
