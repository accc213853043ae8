// The editor-time operations: CastDown resamples the legs every stepSize and
// drops the samples onto the terrain; ClearAllWaypoints leaves two slots.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "path_test_support.h"
#include "platform/physics/collider.h"
#include "platform/core/transform.h"

namespace rd::test {
namespace {

class PathAuthoringTest : public testing::Test, public PathWorld {
 protected:
  PathTD* Undrawn(std::vector<Object*> wps, float step) {
    return Path(wps, [step](PathTD& t) {
      t.generatePathObject = false;
      t.stepSize = step;
      t.heightOffsetOnPlatform = 0.5f;
    });
  }
  static void Solid(Object* o, glm::vec3 size) {
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->Refresh();
  }
  std::vector<glm::vec3> Positions(const PathTD& p) {
    std::vector<glm::vec3> out;
    for (const Ref<Object>& w : p.waypoints) out.push_back(w->transform().position());
    return out;
  }
  std::vector<std::string> Names(const PathTD& p) {
    std::vector<std::string> out;
    for (const Ref<Object>& w : p.waypoints) out.push_back(w->name());
    return out;
  }
};

TEST_F(PathAuthoringTest, CastDownSamplesEachLegAndDropsTheOldWaypoints) {
  Object* a = Point({0, 3, 0});
  Object* b = Point({10, 3, 0});
  Ref<Object> oldA(a), oldB(b);
  PathTD* path = Undrawn({a, b}, 2);
  path->CastDown();
  // No terrain: the samples stay where they were taken; the last old
  // waypoint is not carried over.
  EXPECT_EQ(Positions(*path),
            (std::vector<glm::vec3>{{0, 3, 0}, {2, 3, 0}, {4, 3, 0}, {6, 3, 0}, {8, 3, 0}}));
  EXPECT_EQ(Names(*path), (std::vector<std::string>{"wp1.0", "wp1.1", "wp1.2", "wp1.3", "wp1.4"}));
  for (const Ref<Object>& w : path->waypoints) EXPECT_EQ(w->transform().parent(), &path->transform());
  Frames(1);
  EXPECT_FALSE(oldA);
  EXPECT_FALSE(oldB);
}

TEST_F(PathAuthoringTest, CastDownLandsOnTerrainOnly) {
  // Ground on the terrain layer under the first half, a platform-layer slab
  // (which must be ignored) under the second.
  Object* ground = engine.CreateObject("Ground");
  ground->SetLayer(LayerManager::LayerTerrain());
  ground->transform().SetPosition({2, -1, 0});
  Solid(ground, {6, 2, 4});
  Object* slab = engine.CreateObject("Slab");
  slab->SetLayer(LayerManager::LayerPlatform());
  slab->transform().SetPosition({7, 0, 0});
  Solid(slab, {4, 2, 4});
  Frames(1);
  PathTD* path = Undrawn({Point({0, 5, 0}), Point({5, 5, 0}), Point({9, 5, 0})}, 2);
  path->CastDown();
  // Leg 1: 5 units -> 2 samples; leg 2: 4 units -> 2 samples.
  EXPECT_EQ(Positions(*path), (std::vector<glm::vec3>{{0, 0.5f, 0}, {2, 0.5f, 0}, {5, 0.5f, 0}, {7, 5, 0}}));
  EXPECT_EQ(Names(*path), (std::vector<std::string>{"wp1.0", "wp1.1", "wp2.0", "wp2.1"}));
}

TEST_F(PathAuthoringTest, ClearAllWaypointsKeepsTheEndsAndLeavesTwoSlots) {
  Object* first = Point({0, 0, 0});
  Object* mid1 = Point({1, 0, 0});
  Object* mid2 = Point({2, 0, 0});
  Object* last = Point({3, 0, 0});
  Ref<Object> r[] = {first, mid1, mid2, last};
  PathTD* path = Undrawn({first, mid1, mid2, last}, 1);
  path->ClearAllWaypoints();
  Frames(1);
  ASSERT_EQ(path->waypoints.size(), 2u);
  EXPECT_FALSE(path->waypoints[0]);
  EXPECT_FALSE(path->waypoints[1]);
  EXPECT_TRUE(r[0]);
  EXPECT_FALSE(r[1]);
  EXPECT_FALSE(r[2]);
  EXPECT_TRUE(r[3]);
}

}  // namespace
}  // namespace rd::test
