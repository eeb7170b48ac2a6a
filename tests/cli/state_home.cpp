// Every command the tests run through the command line keeps what it puts in the state
// folder (the readers' gates) in a folder of the run, never in the home folder of whoever
// runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace quarvel::testing {
namespace {

class StateHome : public ::testing::Environment {
  public:
    void SetUp() override {
        if (const char* v = std::getenv("XDG_STATE_HOME")) saved_ = v;
        std::random_device rd;
        folder_ =
            std::filesystem::temp_directory_path() / ("quarvel-state-" + std::to_string(rd()));
        ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_STATE_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    std::filesystem::path folder_;
    std::optional<std::string> saved_;
};

[[maybe_unused]] ::testing::Environment* const state_home =
    ::testing::AddGlobalTestEnvironment(new StateHome);

}  // namespace
}  // namespace quarvel::testing
