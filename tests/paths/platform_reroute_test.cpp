// Creeps on a platform whose maze changes under them, with the level's own
// finder: they re-route round a tower built into their route and reach the
// end; a re-route answered after the creep died and came back from the pool
// is not taken up by its next life.
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "paths/build_grid.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/platform_td.h"
#include "platform/physics/collider.h"
#include "units/creep_test_support.h"
#include "units/unit_creep.h"

namespace rd::test {
namespace {

constexpr float kGrid = 2;

// A 20 x 10 slab (10 x 5 cells of 2) between two points level with its
// middle row; routes unsmoothed, so they run through cell centres.
class PlatformRerouteTest : public CreepTest {
 protected:
  PlatformRerouteTest() {
    BuildGrid::Publish(kGrid);
    PathFinderTD::Instance()->pathSmoothing = _PathSmoothing::None;
    Object* slab = engine.CreateObject("Platform");
    slab->transform().SetLocalScale({20, 1, 10});
    slab->AddComponent<BoxCollider>();
    platform = slab->AddComponent<PlatformTD>();
    engine.RunFrame();
    path = Path({Waypoint({-14, 0.6f, 0}), slab, Waypoint({14, 0.6f, 0})});
    RunUntil([&] { return !Section().GetSectionPath().empty(); });
  }
  PathSection& Section() { return path->GetPath()[1]; }
  NodeTD* Node(int id) { return platform->GetNodeGraph()[static_cast<size_t>(id)]; }
  UnitCreep* Walker(float speed) {
    return CreepOn(path, [&](UnitCreep& c) { c.currentMoveSpd = speed; });
  }
  static float Flat(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

  PlatformTD* platform = nullptr;
  PathTD* path = nullptr;
};

TEST_F(PlatformRerouteTest, CreepsOnTheRouteGoRoundANewTowerAndReachTheEnd) {
  ASSERT_EQ(Section().GetSectionPath().size(), 10u) << "straight along the middle row";
  std::vector<UnitCreep*> creeps;
  for (int i = 0; i < 4; ++i) {
    creeps.push_back(Walker(4));
    RunUntil([] { return false; }, 40);
  }
  // The first creep is well onto the slab; a tower two cells wide each way
  // goes down ahead of it, across the middle three rows.
  ASSERT_TRUE(RunUntil([&] { return creeps[0]->currentPS == &Section() && creeps[0]->transform().position().x > -3; }));
  NodeTD* site = Node(2 * 10 + 6);  // x = 3, z = 0
  ASSERT_FALSE(platform->CheckForBlock(site->pos, 1));
  ASSERT_EQ(platform->Build(site->pos, 1, false), site);
  const int tag = Section().GetPathID();
  std::vector<NodeTD*> taken = PathFinderTD::GetNodeInFootprint(site, 1);
  taken.push_back(site);

  float closest = 1e9f;
  std::vector<bool> sawNewRoute(creeps.size(), false);
  const bool allHome = RunUntil([&] {
    bool home = true;
    for (size_t i = 0; i < creeps.size(); ++i) {
      UnitCreep* c = creeps[i];
      home = home && c->scored;
      if (c->scored) continue;
      if (c->currentPS == &Section() && c->currentPathID == tag) sawNewRoute[i] = true;
      for (NodeTD* n : taken) closest = std::min(closest, Flat(c->transform().position(), n->pos));
    }
    return home;
  }, 2400);
  EXPECT_TRUE(allHome);
  EXPECT_GT(closest, kGrid / 2) << "no creep walked through the tower's cells";
  for (size_t i = 0; i < creeps.size(); ++i) EXPECT_TRUE(sawNewRoute[i]) << "creep " << i << " walked the new route";
}

// The creep asks for a re-route, the search is spread over frames, and the
// creep dies and is put back on the same platform before the answer comes:
// the answer was for its last life and is dropped.
TEST_F(PlatformRerouteTest, AReRouteAnsweredAfterTheCreepCameBackIsDropped) {
  UnitCreep* c = Walker(4);
  ASSERT_TRUE(RunUntil([&] { return c->currentPS == &Section() && c->transform().position().x > -5; }));
  PathFinderTD::Instance()->ScanNodeLimitPerFrame = 1;
  NodeTD* site = Node(2 * 10 + 5);
  ASSERT_FALSE(platform->CheckForBlock(site->pos, -1));
  platform->Build(site->pos, -1, false);
  engine.RunFrame();  // the creep sees the new tag and asks

  // Dead and pooled, then spawned again and walking the same platform.
  c->object().SetActive(false);
  c->object().SetActive(true);
  c->transform().SetPosition(Section().GetSectionPath()[0]);
  c->Init(path, 1, 3);
  c->wpCounter = 1;
  ASSERT_TRUE(RunUntil([&] { return c->currentPS == &Section(); }));
  c->currentMoveSpd = 0.1f;  // stays on the slab while the old search runs out
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(c->currentPS, &Section());
  EXPECT_EQ(c->subPath, Section().GetSectionPath()) << "walks the platform's route, not the old answer";
}

// A re-route that found no way leaves the creep standing; when the maze
// changes again it asks again from where it stands for the same goal,
// rather than walking back to the platform's entry.
TEST_F(PlatformRerouteTest, AStrandedCreepAsksAgainForTheSameGoal) {
  HeldRouteFinder finder;
  UnitCreep* c = Walker(4);
  ASSERT_TRUE(RunUntil([&] { return c->currentPS == &Section() && c->transform().position().x > -5; }));
  NodeTD* site = Node(2 * 10 + 6);
  ASSERT_FALSE(platform->CheckForBlock(site->pos, -1));
  platform->Build(site->pos, -1, false);
  engine.RunFrame();
  ASSERT_EQ(finder.questions.size(), 1u);
  finder.questions[0].answer({});
  const glm::vec3 stuck = c->transform().position();
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(c->transform().position(), stuck);

  platform->UnBuild(site, -1);
  ASSERT_TRUE(RunUntil([&] { return finder.questions.size() == 2; }, 60));
  EXPECT_EQ(finder.questions[1].to, finder.questions[0].to);
  EXPECT_EQ(c->transform().position(), stuck) << "waits for the answer where it stands";
}

}  // namespace
}  // namespace rd::test
