// The test programs' own profile (tests/test_profile.cpp): every file the
// game would keep for the player lands in the build tree, in this program
// and in the game programs the tests start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/host/analytics.h"
#include "platform/host/data_dirs.h"
#include "platform/host/preferences.h"

namespace rd {
namespace {

bool InsideProfile(const std::filesystem::path& p) {
  const std::string root = std::filesystem::path(REDOUBT_TEST_PROFILE).lexically_normal().string() + "/";
  return p.lexically_normal().string().rfind(root, 0) == 0;
}

TEST(TestProfile, EveryUserFolderLiesInTheBuildTree) {
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_TRUE(InsideProfile(value)) << name << "=" << value;
  }
  EXPECT_TRUE(InsideProfile(Log::DefaultFile())) << Log::DefaultFile();
  EXPECT_TRUE(InsideProfile(DefaultPreferencesPath())) << DefaultPreferencesPath();
  EXPECT_TRUE(InsideProfile(DefaultAnalyticsFile())) << DefaultAnalyticsFile();
  EXPECT_TRUE(InsideProfile(UserDataDir())) << UserDataDir();
  EXPECT_TRUE(InsideProfile(UserStateDir())) << UserStateDir();
}

}  // namespace
}  // namespace rd
