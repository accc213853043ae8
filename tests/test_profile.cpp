// Every test program runs with the per-user folders inside the build tree.
// Preferences, the log and analytics default to $XDG_*_HOME or ~/.local, and
// a test run must leave the player's own copies as they were; the game
// programs some tests start inherit the same environment. Set in the program
// itself rather than as a ctest property, so a test program started by hand
// is just as harmless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestProfile final : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path root = REDOUBT_TEST_PROFILE;
    const struct {
      const char* name;
      const char* folder;
    } kFolders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
    };
    for (const auto& f : kFolders) {
      const std::filesystem::path dir = root / f.folder;
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      ::setenv(f.name, dir.c_str(), 1);
    }
  }
};

// Owned by gtest for the life of the program.
[[maybe_unused]] ::testing::Environment* const kTestProfile =
    ::testing::AddGlobalTestEnvironment(new TestProfile);

}  // namespace
