// Build points on walkable platforms: a tower that would cut the creeps'
// last route is refused by the Blocked status (only mines are offered
// there), the block test weighs the tower's real footprint, and a placed
// tower takes its cell and tells the platform.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "building/build_test_support.h"
#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_td.h"

namespace rd::test {
namespace {

class BuildRouteTest : public BuildTest {
 protected:
  // A slab of `cellsX` x `cellsZ` cells of 2 at the origin, registered with
  // the manager, and a path that crosses it from -x to +x level with its
  // middle row; frames run until its first route is in.
  void Start(int cellsX, int cellsZ) {
    slab = Slab(glm::vec3(0), glm::vec2(2.0f * cellsX, 2.0f * cellsZ));
    Manager([&](BuildManager& m) {
      m.gridSize = 2;
      m.platforms = {slab};
    });
    PathFinderTD::Instance()->pathSmoothing = _PathSmoothing::None;
    std::vector<Object*> waypoints;
    for (glm::vec3 at : {glm::vec3(-2.0f * cellsX, 0.6f, 0), glm::vec3(2.0f * cellsX, 0.6f, 0)}) {
      Object* o = engine.CreateObject("wp");
      o->transform().SetPosition(at);
      waypoints.push_back(o);
    }
    waypoints.insert(waypoints.begin() + 1, slab);
    Object* p = engine.CreateObject("Path");
    p->SetActive(false);
    auto* path = p->AddComponent<PathTD>();
    path->waypoints.assign(waypoints.begin(), waypoints.end());
    path->generatePathObject = false;
    p->SetActive(true);
    platform = manager->buildPlatforms.at(0).get();
    for (int i = 0; i < 600; ++i) {
      engine.RunFrame();
      if (i > 0 && platform->queue.empty()) break;
    }
    ASSERT_TRUE(platform->walkable);
    ASSERT_FALSE(platform->GetNodeGraph().empty());
    ASSERT_TRUE(platform->queue.empty());
    PastLoad();
  }

  int Unwalkable() const {
    int n = 0;
    for (const NodeTD* node : platform->GetNodeGraph()) n += node->walkable ? 0 : 1;
    return n;
  }

  glm::vec2 Middle() const { return Screen(glm::vec3(0.1f, 0.6f, 0.1f)); }

  Object* slab = nullptr;
  PlatformTD* platform = nullptr;
};

TEST_F(BuildRouteTest, CuttingTheOnlyRouteOffersMinesOnly) {
  Start(3, 1);
  ASSERT_EQ(BuildManager::CheckBuildPoint(Middle()), _TileStatus::Blocked);
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->buildable);
  ASSERT_EQ(info->towerAvaiList.size(), 1u);
  EXPECT_EQ(info->towerAvaiList[0].ID, Template("Mine")->prefabID);

  EXPECT_FALSE(BuildManager::CheckBuildPoint(Middle(), 0, Template("Cannon")->prefabID));
  ASSERT_TRUE(BuildManager::CheckBuildPoint(Middle(), 0, Template("Mine")->prefabID));

  // Creeps walk over mines: the route keeps every cell.
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Mine")), "");
  UnitTower* mine = BuildManager::LastBuiltTower();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Unwalkable(), 0);
  EXPECT_EQ(mine->occupiedPlatform.node, nullptr);
}

TEST_F(BuildRouteTest, WithAWayRoundTheTowerTakesItsCell) {
  Start(5, 3);
  ASSERT_EQ(BuildManager::CheckBuildPoint(Middle()), _TileStatus::Available);
  EXPECT_EQ(BuildManager::GetBuildInfo()->towerAvaiList.size(), 12u);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "");
  UnitTower* built = BuildManager::LastBuiltTower();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->occupiedPlatform.platform, platform);
  ASSERT_NE(built->occupiedPlatform.node, nullptr);
  EXPECT_FALSE(built->occupiedPlatform.node->walkable);
  EXPECT_EQ(Unwalkable(), 1);
}

// A tower of footprint 1 covers the three rows around its cell, which seals
// a three-row platform that a one-cell tower leaves open.
TEST_F(BuildRouteTest, TheBlockTestWeighsTheTowersFootprint) {
  Start(5, 3);
  UnitTower& large = *Template("Cannon");
  large.footprint = 1;
  const UnitTower& small = *Template("FrostTower");
  EXPECT_EQ(BuildManager::CheckBuildPoint(Middle(), -1), _TileStatus::Available);
  EXPECT_EQ(BuildManager::CheckBuildPoint(Middle(), 1), _TileStatus::Blocked);
  // The per-tower check knows the footprint by the tower's id.
  EXPECT_FALSE(BuildManager::CheckBuildPoint(Middle(), 0, large.prefabID));
  EXPECT_TRUE(BuildManager::CheckBuildPoint(Middle(), 0, small.prefabID));
}

}  // namespace
}  // namespace rd::test
