// Platform grids: cell layout in the slab's own frame, cells with no ground
// or with an obstacle, neighbour links by the distance and line rules, and
// the slab-meeting test.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "paths/platform_test_support.h"
#include "platform/core/log.h"

namespace rd::test {
namespace {

constexpr float kOffset = 0.1f;

class NodeGeneratorTest : public testing::Test {
 protected:
  std::vector<NodeTD*> Generate(PlatformTD* p, bool diagonal = false) {
    NodeGeneratorTD::Instance()->connectDiagonalNeighbour = diagonal;
    p->GenerateNode(kOffset);
    return p->GetNodeGraph();
  }
  PlatformWorld world{2};
};

// 10 x 6 with cells of 2: five columns, three rows, IDs row by row, each
// cell centred in its square on the slab's top (y 0.5), the offset above.
TEST_F(NodeGeneratorTest, LaysCellsRowByRowInTheSlabsFrame) {
  struct Case {
    const char* name;
    float yaw;
  } cases[] = {{"square to the world", 0}, {"turned a quarter", 90}, {"turned at a slant", 30}};
  for (const Case& k : cases) {
    PlatformTD* p = world.Slab({3, 0, -1}, 10, 6, k.name);
    p->transform().SetEulerAngles({0, k.yaw, 0});
    world.Frames(1);
    const std::vector<NodeTD*> g = Generate(p);
    ASSERT_EQ(g.size(), 15u) << k.name;
    for (int id = 0; id < 15; ++id) {
      const int col = id % 5, row = id / 5;
      const glm::vec3 local((col * 2 + 1) / 10.0f - 0.5f, 0, (row * 2 + 1) / 6.0f - 0.5f);
      glm::vec3 want = p->transform().TransformPoint(local);
      want.y = 0.5f + kOffset;
      EXPECT_EQ(g[id]->ID, id) << k.name;
      EXPECT_LT(glm::distance(g[id]->pos, want), 1e-3f) << k.name << " node " << id;
      EXPECT_TRUE(g[id]->walkable) << k.name << " node " << id;
    }
    EXPECT_EQ(NodeGeneratorTD::Instance()->transform().position(), glm::vec3(0)) << "the cursor goes home";
    world.engine.Destroy(&p->object());
    world.Frames(1);
  }
}

TEST_F(NodeGeneratorTest, NeighboursByDistanceInCandidateOrder) {
  struct Case {
    const char* name;
    bool diagonal;
    int node;
    std::vector<int> neighbours;
  } cases[] = {
      {"middle, straight", false, 6, {1, 5, 7, 11}},
      {"corner, straight", false, 0, {1, 5}},
      {"row end, straight", false, 9, {4, 8, 14}},
      {"middle, diagonal", true, 6, {0, 1, 2, 5, 7, 10, 11, 12}},
      {"corner, diagonal", true, 0, {1, 5, 6}},
      {"last row, diagonal", true, 12, {11, 13, 6, 7, 8}},
  };
  for (const Case& k : cases) {
    PlatformTD* p = world.Slab({0, 0, 0}, 10, 6, k.name);
    const std::vector<NodeTD*> g = Generate(p, k.diagonal);
    const NodeTD& n = *g[k.node];
    EXPECT_EQ(PlatformWorld::IdsOf(n.neighbourNode), k.neighbours) << k.name;
    ASSERT_EQ(n.neighbourCost.size(), n.neighbourNode.size()) << k.name;
    for (size_t i = 0; i < n.neighbourNode.size(); ++i) {
      const glm::vec3 d = n.neighbourNode[i]->pos - n.pos;
      EXPECT_NEAR(n.neighbourCost[i], std::hypot(d.x, d.z), 1e-4f) << k.name;
    }
    world.engine.Destroy(&p->object());
    world.Frames(1);
  }
}

// The slab's collider covers only its left 6 units: the two right columns
// have nothing below them.
TEST_F(NodeGeneratorTest, ACellWithNoGroundIsUnwalkableHighUp) {
  PlatformTD* p = world.Slab({0, 0, 0}, 10, 6);
  auto* box = p->object().GetComponent<BoxCollider>();
  box->size = {0.6f, 1, 1};
  box->center = {-0.2f, 0, 0};
  box->Refresh();
  world.Frames(1);
  const std::vector<NodeTD*> g = Generate(p);
  for (NodeTD* n : g) {
    const bool ground = n->ID % 5 < 3;
    EXPECT_EQ(n->walkable, ground) << n->ID;
    EXPECT_FLOAT_EQ(n->pos.y, ground ? 0.5f + kOffset : kOffset + 5000) << n->ID;
    if (!ground) {
      EXPECT_TRUE(n->neighbourNode.empty()) << n->ID;
    }
  }
  EXPECT_EQ(PlatformWorld::IdsOf(g[7]->neighbourNode), (std::vector<int>{2, 6, 12})) << "no link into the void";
}

// A rock on a cell takes the cell; a tower's collider does not (towers
// change walkability through builds); a thin wall between two cells, clear of
// both probes, cuts only their link.
TEST_F(NodeGeneratorTest, ObstaclesTakeCellsAndWallsCutLinks) {
  PlatformTD* p = world.Slab({0, 0, 0}, 10, 6);
  world.Box({0, 1, 0}, glm::vec3(0.5f), 0, "Rock");                         // over node 7
  world.Box({2, 1, 0}, glm::vec3(0.5f), LayerManager::LayerTower(), "Tower");  // over node 8
  world.Box({-3, 0.5f, -2}, {0.1f, 2, 1}, 0, "Wall");                        // between nodes 0 and 1
  const std::vector<NodeTD*> g = Generate(p);
  EXPECT_FALSE(g[7]->walkable);
  EXPECT_TRUE(g[8]->walkable);
  EXPECT_TRUE(g[0]->walkable);
  EXPECT_TRUE(g[1]->walkable);
  EXPECT_EQ(PlatformWorld::IdsOf(g[0]->neighbourNode), std::vector<int>{5});
  EXPECT_EQ(PlatformWorld::IdsOf(g[6]->neighbourNode), (std::vector<int>{1, 5, 11})) << "no link to the rock";
  EXPECT_EQ(PlatformWorld::IdsOf(g[8]->neighbourNode), (std::vector<int>{3, 9, 13}));
}

TEST_F(NodeGeneratorTest, CheckConnectionComparesHeightsThenSignedOffsets) {
  struct Case {
    const char* name;
    glm::vec3 a, b;
    bool meet;
    bool heightLog;
  } cases[] = {
      {"heights too far apart", {0, 0.6f, 0}, {0, 0, 0}, false, true},
      {"side by side", {9, 0.4f, 0}, {0, 0, 0}, true, false},
      {"apart in x, level in z", {11, 0, 0}, {0, 0, 0}, true, false},
      {"apart in both", {11, 0, 11}, {0, 0, 0}, false, false},
      {"behind in x counts as meeting", {-30, 0, 30}, {0, 0, 0}, true, false},
  };
  for (const Case& k : cases) {
    Object* a = world.engine.CreateObject("A");
    Object* b = world.engine.CreateObject("B");
    a->transform().SetPosition(k.a);
    b->transform().SetPosition(k.b);
    LogCapture log;
    EXPECT_EQ(NodeGeneratorTD::CheckConnection(a->transform(), b->transform()), k.meet) << k.name;
    EXPECT_EQ(log.Contains("height is not compatible"), k.heightLog) << k.name;
  }
}

}  // namespace
}  // namespace rd::test
