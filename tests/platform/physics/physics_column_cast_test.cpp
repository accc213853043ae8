// Rays and sphere sweeps answered from the overlap columns, held against the
// same casts through Bullet alone (PhysicsWorldSettings::libraryCasts): the
// same scene is built in both worlds, moved and cast through the same way,
// and every cast must hit the same collider at the same distance. The
// scenes cover the paths a cast can take: the snapshot's rows (casts in
// batches after moves), the whole list (single casts between moves), the
// oversize list, and shapes Bullet still answers for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics.h"

namespace rd {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct CastScene {
  const char* name;
  int spheres;          // creep-sized, on a 60 x 60 field
  int others;           // boxes and capsules, some large enough to go oversize
  int rounds;           // of moving everything, then casting
  int castsPerRound;    // 1: one cast between moves, the whole-list path
  int overlapsPerRound;
  bool triggersLayers;  // triggers, layers 0..3 and disabled colliders mixed in
};

// Failure lines name the scene, not its bytes.
void PrintTo(const CastScene& scene, std::ostream* os) { *os << scene.name; }

class PhysicsColumnCast : public ::testing::TestWithParam<CastScene> {};

TEST_P(PhysicsColumnCast, MatchesTheLibrary) {
  const CastScene& scene = GetParam();
  std::mt19937 rng(97);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto fast = CreatePhysicsWorld();
  PhysicsWorldSettings reference;
  reference.libraryCasts = true;
  auto slow = CreatePhysicsWorld(reference);
  auto both = [&](auto&& fn) {
    fn(*fast);
    fn(*slow);
  };
  struct Mover {
    ColliderId id;
    ColliderPose pose;
    glm::vec3 step;
  };
  std::vector<Mover> movers;
  for (int i = 0; i < scene.spheres + scene.others; ++i) {
    ColliderShape shape;
    ColliderPose pose;
    pose.position = {unit(rng) * 60, unit(rng) * 3, unit(rng) * 60};
    if (i < scene.spheres) {
      shape.radius = 0.25f + unit(rng) * 0.5f;
      // A few off-centre and a few wider than a grid cell.
      if (i % 7 == 3) shape.center = {0.3f, 0.2f, -0.1f};
      if (i % 23 == 5) shape.radius = 6.0f + unit(rng) * 3.0f;
    } else {
      shape.kind = i % 2 ? ShapeKind::Box : ShapeKind::Capsule;
      shape.size = {0.5f + unit(rng) * 4, 0.5f + unit(rng) * 2, 0.5f + unit(rng) * 4};
      shape.radius = 0.3f + unit(rng);
      shape.height = 2.0f * shape.radius + unit(rng) * 4;
      shape.direction = i % 3;
      pose.rotation = glm::normalize(glm::quat(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
    }
    const int layer = scene.triggersLayers ? i % 4 : 0;
    const bool trigger = scene.triggersLayers && i % 5 == 0;
    ColliderId id = kNoCollider;
    both([&](PhysicsWorld& w) { id = w.Add(shape, pose, layer, trigger, nullptr); });
    if (scene.triggersLayers && i % 11 == 0) both([&](PhysicsWorld& w) { w.SetEnabled(id, false); });
    const float heading = unit(rng) * 6.2831853f;
    movers.push_back({id, pose, glm::vec3(std::cos(heading), 0, std::sin(heading)) * (0.1f + unit(rng) * 0.8f)});
  }
  int hits = 0;
  int casts = 0;
  for (int round = 0; round < scene.rounds; ++round) {
    for (Mover& m : movers) {
      m.pose.position += m.step;
      both([&](PhysicsWorld& w) { w.SetPose(m.id, m.pose); });
    }
    // Narrow overlaps in the same tick, as the other towers' scans would
    // be: they size the snapshot's cells small, so casts cross many cell
    // borders.
    for (int j = 0; j < scene.overlapsPerRound; ++j) {
      const glm::vec3 c(unit(rng) * 60, unit(rng) * 3, unit(rng) * 60);
      const float r = 0.3f + unit(rng) * 1.2f;
      std::vector<ColliderId> a;
      std::vector<ColliderId> b;
      fast->OverlapSphere(c, r, kAllLayers, a);
      slow->OverlapSphere(c, r, kAllLayers, b);
      ASSERT_EQ(a, b) << "round " << round << " overlap " << j;
    }
    for (int j = 0; j < scene.castsPerRound; ++j) {
      const int k = casts++;
      const glm::vec3 o(unit(rng) * 60, unit(rng) * 3, unit(rng) * 60);
      // Every seventh straight down, as placement probes are: no travel on
      // the ground plane at all.
      const glm::vec3 dir = k % 7 == 3 ? glm::vec3(0, -1, 0)
                                       : glm::vec3(unit(rng) - 0.5f, (unit(rng) - 0.5f) * 0.2f, unit(rng) - 0.5f);
      const float radius = k % 3 == 0 ? 0.0f : 0.1f + unit(rng) * 1.5f;
      const float maxT = k % 5 == 0 ? kInf : 2.0f + unit(rng) * 25.0f;
      const uint32_t mask = scene.triggersLayers && k % 2 ? LayerBit(k % 4) | LayerBit(1) : kAllLayers;
      const TriggerQuery triggers = k % 4 == 1 ? TriggerQuery::Ignore : TriggerQuery::Include;
      PhysicsHit a;
      PhysicsHit b;
      const bool gotA = fast->SphereCast(o, radius, dir, maxT, mask, a, triggers);
      const bool gotB = slow->SphereCast(o, radius, dir, maxT, mask, b, triggers);
      ASSERT_EQ(gotA, gotB) << "round " << round << " cast " << k << " hit " << (gotA ? a.collider : b.collider)
                            << " at " << (gotA ? a.distance : b.distance) << " from " << o.x << "," << o.y << ","
                            << o.z << " radius " << radius;
      if (!gotA) continue;
      ++hits;
      EXPECT_EQ(a.collider, b.collider) << "round " << round << " cast " << k;
      EXPECT_NEAR(a.distance, b.distance, 1e-4f) << "round " << round << " cast " << k;
      EXPECT_NEAR(glm::distance(a.point, b.point), 0.0f, 1e-3f) << "round " << round << " cast " << k;
    }
  }
  // Enough hits that a wrong nearest would show, enough misses that a
  // phantom hit would.
  EXPECT_GT(hits, casts / 10);
  EXPECT_LT(hits, casts);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PhysicsColumnCast,
                         ::testing::Values(CastScene{"Batches", 600, 0, 12, 200, 64, false},
                                           CastScene{"Single", 300, 0, 300, 1, 0, false},
                                           CastScene{"Mixed", 400, 40, 12, 200, 64, true},
                                           CastScene{"MixedSingle", 200, 30, 300, 1, 0, true}),
                         [](const ::testing::TestParamInfo<CastScene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rd
