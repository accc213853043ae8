// A platform as the level sets it up before any path starts: its layer, its
// designer IDs, and the tower list the build manager hands it.
#include <vector>

#include <gtest/gtest.h>

#include "paths/platform_test_support.h"
#include "paths/tower_availability.h"

namespace rd::test {
namespace {

TEST(PlatformSetupTest, CreationPutsItOnItsLayerAndRaisesNegativeIds) {
  PlatformWorld world;
  Object* o = world.engine.CreateObject("Slab");
  o->SetActive(false);
  auto* p = o->AddComponent<PlatformTD>();
  p->specialBuildableID = {-3, 0, 2};
  o->SetActive(true);
  world.Frames(1);
  EXPECT_EQ(o->layer(), LayerManager::LayerPlatform());
  EXPECT_EQ(p->specialBuildableID, (std::vector<int>{0, 0, 2}));
  EXPECT_FALSE(p->IsWalkable()) << "until a path crosses it";
}

// An empty list takes every level entry, enabled; a list of its own keeps
// its entries as they are and gains the level's others, enabled.
TEST(PlatformSetupTest, TheTowerListTakesTheLevelsTowersItLacks) {
  struct Case {
    const char* name;
    std::vector<TowerAvailability> own;
    std::vector<TowerAvailability> want;
  } cases[] = {
      {"empty", {}, {{1, true}, {2, true}, {3, true}}},
      {"own settings kept", {{2, false}}, {{2, false}, {1, true}, {3, true}}},
  };
  const std::vector<TowerAvailability> level = {{1, false}, {2, true}, {3, false}};
  for (const Case& k : cases) {
    PlatformWorld world;
    PlatformTD* p = world.Slab({0, 0, 0}, 4, 4);
    p->towerAvaiList = k.own;
    p->InitTowerList(level);
    ASSERT_EQ(p->towerAvaiList.size(), k.want.size()) << k.name;
    for (size_t i = 0; i < k.want.size(); ++i) {
      EXPECT_EQ(p->towerAvaiList[i].ID, k.want[i].ID) << k.name << " " << i;
      EXPECT_EQ(p->towerAvaiList[i].enabledInLvl, k.want[i].enabledInLvl) << k.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace rd::test
