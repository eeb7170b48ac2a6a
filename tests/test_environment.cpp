// Every test runs with the user's data and state folders moved into a scratch folder of its
// own: a command that backs the collection up on its own (import, and the terminal
// program's start and Quit) must never write into the home folder of whoever runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

class PrivateDataHome : public ::testing::Environment {
  public:
    void SetUp() override {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("quarvel-home-" + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "state");
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

  private:
    std::filesystem::path root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

}  // namespace
