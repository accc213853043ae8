#include "platform/physics/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_shapes.h"

namespace rd {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kCastTolerance = 1e-4f;  // world units; casts are exact up to float rounding

ColliderShape Sphere(float radius, glm::vec3 center = glm::vec3(0.0f)) {
  ColliderShape s;
  s.kind = ShapeKind::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}

ColliderShape Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
  ColliderShape s;
  s.kind = ShapeKind::Box;
  s.size = size;
  s.center = center;
  return s;
}

ColliderShape Capsule(float radius, float height, int direction) {
  ColliderShape s;
  s.kind = ShapeKind::Capsule;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

ColliderPose At(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0), glm::vec3 scale = glm::vec3(1)) {
  return ColliderPose{position, rotation, scale};
}

glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
glm::quat AboutX(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }
glm::quat AboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

// A capsule of radius 0.5 and segment length 5 lying across the box edge at
// (1, 1, z) at distance d from it, turned so only a stretch of +-sqrt(0.25 -
// d^2) around 30% of its length comes close: a search over the segment has to
// find a narrow minimum away from the ends and the middle.
ColliderPose AcrossEdge(float d) {
  const float k = std::sqrt(0.5f);
  return At(glm::vec3(1 + d * k, 1 + d * k, 0) + glm::vec3(k, -k, 0), AboutZ(-45));
}

// The overlap in id order. Every query asks the unordered form right after
// (which may take another path, the batch counting one more query) and
// checks it found the same set, with each hit's pose position, user and tag.
std::vector<ColliderId> Overlap(PhysicsWorld& world, glm::vec3 c, float r, uint32_t mask = kAllLayers,
                                TriggerQuery q = TriggerQuery::Include) {
  std::vector<ColliderId> out{999};  // must be cleared
  world.OverlapSphere(c, r, mask, out, q);
  std::vector<OverlapHit> hits(1);  // must be cleared
  world.OverlapSphereHits(c, r, mask, hits, q);
  std::vector<ColliderId> ids;
  for (const OverlapHit& h : hits) {
    ids.push_back(h.id);
    EXPECT_EQ(h.position, world.Pose(h.id).position) << "collider " << h.id;
    EXPECT_EQ(h.user, world.User(h.id)) << "collider " << h.id;
    EXPECT_EQ(h.tag, world.Tag(h.id)) << "collider " << h.id;
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, out) << "unordered overlap at (" << c.x << ", " << c.y << ", " << c.z << ") r " << r;
  return out;
}

using Pairs = std::vector<std::pair<ColliderId, ColliderId>>;
Pairs Enters(PhysicsWorld& world) {
  Pairs out{{998, 999}};  // must be cleared
  world.CollectTriggerEnters(out);
  return out;
}

// Exact signed distances, the reference for pair tests and casts. They share
// only the world-space shape with the code under test (the scale table below
// checks that on its own), and run in double, so the reference is not the
// noisier side.
double SignedDistance(const physics_detail::WorldShape& s, glm::dvec3 p) {
  const glm::dvec3 c(s.center);
  switch (s.kind) {
    case ShapeKind::Sphere: return glm::length(p - c) - s.radius;
    case ShapeKind::Box: {
      const glm::dvec3 d = p - c;
      const glm::dvec3 local(glm::dot(d, glm::dvec3(s.axis[0])), glm::dot(d, glm::dvec3(s.axis[1])),
                             glm::dot(d, glm::dvec3(s.axis[2])));
      const glm::dvec3 q = glm::abs(local) - glm::dvec3(s.half);
      return glm::length(glm::max(q, glm::dvec3(0.0))) + std::min(std::max({q.x, q.y, q.z}), 0.0);
    }
    case ShapeKind::Capsule: {
      const glm::dvec3 a(physics_detail::CapsuleA(s));
      const glm::dvec3 ab = glm::dvec3(physics_detail::CapsuleB(s)) - a;
      const double len2 = glm::dot(ab, ab);
      const double t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
      return glm::length(p - (a + ab * t)) - s.radius;
    }
  }
  return 0;
}

// Distance along the ray to where the shape grown by `grow` begins; infinity
// for a miss, NaN when the ray grazes too closely to call.
float TraceDistance(const physics_detail::WorldShape& s, float grow, glm::vec3 o, glm::vec3 dir, float maxT) {
  double t = 0;
  double closest = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 100000 && t <= maxT; ++i) {
    const double d = SignedDistance(s, glm::dvec3(o) + glm::dvec3(dir) * t) - grow;
    if (d < 1e-9) return static_cast<float>(t);
    closest = std::min(closest, d);
    t += d;
  }
  return closest < 0.02 ? std::nanf("") : std::numeric_limits<float>::infinity();
}

// --- Shapes and scale -------------------------------------------------------

// Each case names a collider and a unit direction from `surfaceFrom` along
// which its surface lies `surface` units away. The overlap path (exact tests)
// and the ray path (Bullet shapes) must both put the surface there.
struct SurfaceCase {
  const char* name;
  ColliderShape shape;
  ColliderPose pose;
  glm::vec3 surfaceFrom;
  glm::vec3 dir;
  float surface;
  bool face = true;  // false where the ray meets an edge, whose normal is not `dir`
};

class PhysicsShapeScale : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(PhysicsShapeScale, OverlapAndRaySeeTheSameScaledSurface) {
  const SurfaceCase& c = GetParam();
  auto world = CreatePhysicsWorld();
  const ColliderId id = world->Add(c.shape, c.pose, 0, false, nullptr);
  const glm::vec3 dir = glm::normalize(c.dir);
  const float probe = 0.01f;
  EXPECT_THAT(Overlap(*world, c.surfaceFrom + dir * (c.surface - 0.02f), probe), ElementsAre(id));
  EXPECT_THAT(Overlap(*world, c.surfaceFrom + dir * (c.surface + 0.02f), probe), IsEmpty());

  const float far = 50.0f;
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast(c.surfaceFrom + dir * far, -dir, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, id);
  EXPECT_NEAR(hit.distance, far - c.surface, kCastTolerance);
  if (c.face) {
    EXPECT_NEAR(glm::dot(hit.normal, dir), 1.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsShapeScale,
    ::testing::Values(
        SurfaceCase{"SphereTakesLargestAbsScale", Sphere(0.5f), At({3, 0, 0}, {1, 0, 0, 0}, {1, 3, -2}), {3, 0, 0},
                    {1, 0, 0}, 1.5f},
        // centre (1,0,0) scaled by 2 then turned 90 degrees about y lands at (0,0,-2).
        SurfaceCase{"SphereCenterIsScaledAndRotated", Sphere(0.5f, {1, 0, 0}), At({0, 0, 0}, AboutY(90), {2, 2, 2}),
                    {0, 0, -2}, {0, 0, -1}, 1.0f},
        SurfaceCase{"BoxScalesPerAxisX", Box({2, 1, 4}), At({0, 1, 0}, {1, 0, 0, 0}, {1.5f, 2, -0.5f}), {0, 1, 0},
                    {1, 0, 0}, 1.5f},
        SurfaceCase{"BoxScalesPerAxisY", Box({2, 1, 4}), At({0, 1, 0}, {1, 0, 0, 0}, {1.5f, 2, -0.5f}), {0, 1, 0},
                    {0, 1, 0}, 1.0f},
        SurfaceCase{"BoxScalesPerAxisZ", Box({2, 1, 4}), At({0, 1, 0}, {1, 0, 0, 0}, {1.5f, 2, -0.5f}), {0, 1, 0},
                    {0, 0, -1}, 1.0f},
        SurfaceCase{"BoxRotatedShowsItsEdge", Box({2, 2, 2}), At({5, 0, 5}, AboutY(45)), {5, 0, 5}, {1, 0, 0},
                    std::sqrt(2.0f), false},
        SurfaceCase{"BoxCenterOffset", Box({1, 1, 1}, {0, 2, 0}), At({0, 0, 0}, {1, 0, 0, 0}, {1, 3, 1}), {0, 6, 0},
                    {0, 1, 0}, 1.5f},
        // radius 0.5 x max(|2|, |3|) = 1.5; height 4 x 1 = 4, so the tip is 2 up.
        SurfaceCase{"CapsuleYSide", Capsule(0.5f, 4, 1), At({0, 0, 0}, {1, 0, 0, 0}, {2, 1, -3}), {0, 0, 0},
                    {1, 0, 0}, 1.5f},
        SurfaceCase{"CapsuleYTip", Capsule(0.5f, 4, 1), At({0, 0, 0}, {1, 0, 0, 0}, {2, 1, -3}), {0, 0, 0},
                    {0, 1, 0}, 2.0f},
        SurfaceCase{"CapsuleXTip", Capsule(0.5f, 4, 0), At({0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}), {0, 0, 0},
                    {-1, 0, 0}, 4.0f},
        SurfaceCase{"CapsuleXSide", Capsule(0.5f, 4, 0), At({0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}), {0, 0, 0},
                    {0, 0, 1}, 0.5f},
        // local z turned +90 degrees about x points down -y.
        SurfaceCase{"CapsuleZRotated", Capsule(1, 6, 2), At({0, 10, 0}, AboutX(90)), {0, 10, 0}, {0, -1, 0}, 3.0f},
        SurfaceCase{"CapsuleShorterThanItsWidthIsASphere", Capsule(1, 1, 1), At({0, 0, 0}), {0, 0, 0}, {0, 1, 0},
                    1.0f}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(PhysicsShapes, ExactPairTestsAgreeOnTouchingAndSeparatedShapes) {
  using physics_detail::MakeWorldShape;
  using physics_detail::ShapesTouch;
  struct Case {
    ColliderShape a;
    ColliderPose pa;
    ColliderShape b;
    ColliderPose pb;
    bool touch;
  };
  const Case cases[] = {
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({1.99f, 0, 0}), true},
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({2.01f, 0, 0}), false},
      // A box turned 45 degrees reaches sqrt(2) towards the other's face.
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({2.4f, 0, 0}, AboutY(45)), true},
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({2.42f, 0, 0}, AboutY(45)), false},
      // A corner against a turned box's face along the diagonal: contact up to 1 + 1/sqrt(2).
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({1.70f, 0, 1.70f}, AboutY(45)), true},
      {Box({2, 2, 2}), At({0, 0, 0}), Box({2, 2, 2}), At({1.72f, 0, 1.72f}, AboutY(45)), false},
      {Capsule(0.5f, 4, 1), At({0, 0, 0}), Capsule(0.5f, 4, 0), At({0.99f, 0, 0}), true},
      {Capsule(0.5f, 4, 1), At({0, 0, 0}), Capsule(0.5f, 4, 0), At({0, 0, 1.01f}), false},
      {Capsule(0.5f, 4, 1), At({0, 0, 0}), Capsule(0.5f, 4, 1), At({0, 3.99f, 0}), true},
      {Capsule(0.5f, 4, 1), At({0, 0, 0}), Capsule(0.5f, 4, 1), At({0, 4.01f, 0}), false},
      // A horizontal capsule resting on a box top, and just above it.
      {Box({4, 2, 4}), At({0, 0, 0}), Capsule(0.5f, 3, 0), At({1, 1.49f, 0}), true},
      {Box({4, 2, 4}), At({0, 0, 0}), Capsule(0.5f, 3, 0), At({1, 1.51f, 0}), false},
      // A capsule's end cap near a box's vertical edge at (1, y, 1): 0.3 * sqrt(2) < 0.5 < 0.36 * sqrt(2).
      {Box({2, 2, 2}), At({0, 0, 0}), Capsule(0.5f, 6, 0), At({3.8f, 0, 1.3f}), true},
      {Box({2, 2, 2}), At({0, 0, 0}), Capsule(0.5f, 6, 0), At({3.86f, 0, 1.36f}), false},
      // The same past a horizontal edge, with the box turned a quarter: same geometry.
      {Box({2, 2, 2}), At({0, 0, 0}, AboutY(90)), Capsule(0.5f, 2, 1), At({1.3f, 1.8f, 0}), true},
      {Box({2, 2, 2}), At({0, 0, 0}, AboutY(90)), Capsule(0.5f, 2, 1), At({1.36f, 1.86f, 0}), false},
      {Box({2, 2, 2}), At({0, 0, 0}), Capsule(0.5f, 6, 0), AcrossEdge(0.49f), true},
      {Box({2, 2, 2}), At({0, 0, 0}), Capsule(0.5f, 6, 0), AcrossEdge(0.51f), false},
      {Sphere(1), At({0, 0, 0}), Capsule(0.5f, 4, 2), At({0, 1.49f, 0}), true},
      {Sphere(1), At({0, 0, 0}), Capsule(0.5f, 4, 2), At({0, 1.51f, 0}), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto a = MakeWorldShape(c.a, c.pa);
    const auto b = MakeWorldShape(c.b, c.pb);
    EXPECT_EQ(ShapesTouch(a, b), c.touch) << "case " << i;
    EXPECT_EQ(ShapesTouch(b, a), c.touch) << "case " << i << " swapped";
  }
}

// The pair tests against sampled distances. Points fill the first shape's
// volume on a lattice with spacing h, so the smallest signed distance from
// them to the second shape is within rho = h * sqrt(3) / 2 of the true
// minimum over the volume: at or below 0 the shapes certainly touch, above rho
// they certainly do not, and in between the pair is skipped.
TEST(PhysicsShapes, PairTestsAgreeWithSampledDistance) {
  using physics_detail::MakeWorldShape;
  using physics_detail::ShapesTouch;
  using physics_detail::WorldShape;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto randomShape = [&](bool box) {
    return box ? Box({0.3f + unit(rng) * 2, 0.3f + unit(rng) * 2, 0.3f + unit(rng) * 2})
               : Capsule(0.2f + unit(rng) * 0.6f, 0.5f + unit(rng) * 3, int(unit(rng) * 3));
  };
  auto randomPose = [&](float spread) {
    const glm::quat q = glm::normalize(glm::quat(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
    return At({(unit(rng) - 0.5f) * spread, (unit(rng) - 0.5f) * spread, (unit(rng) - 0.5f) * spread}, q);
  };
  constexpr int kSteps = 16;
  int touching = 0;
  int apart = 0;
  for (int i = 0; i < 600; ++i) {
    const bool aBox = i % 3 != 2;
    const bool bBox = i % 3 == 0;
    const WorldShape a = MakeWorldShape(randomShape(aBox), randomPose(0));
    const WorldShape b = MakeWorldShape(randomShape(bBox), randomPose(5));
    // Lattice over a's bounding cube, kept to the points inside a.
    const double h = 2.0 * a.bound / (kSteps - 1);
    double nearest = std::numeric_limits<double>::infinity();
    for (int x = 0; x < kSteps; ++x) {
      for (int y = 0; y < kSteps; ++y) {
        for (int z = 0; z < kSteps; ++z) {
          const glm::dvec3 p = glm::dvec3(a.center) + glm::dvec3(x, y, z) * h - glm::dvec3(a.bound);
          if (SignedDistance(a, p) > 0) continue;
          nearest = std::min(nearest, SignedDistance(b, p));
        }
      }
    }
    const double rho = h * std::sqrt(3.0) / 2;
    if (nearest > 0 && nearest <= rho) continue;
    const bool expected = nearest <= 0;
    (expected ? touching : apart)++;
    EXPECT_EQ(ShapesTouch(a, b), expected) << "pair " << i << " sampled distance " << nearest;
    EXPECT_EQ(ShapesTouch(b, a), expected) << "pair " << i << " swapped";
  }
  // The draw must exercise both verdicts for the check to mean anything.
  EXPECT_GT(touching, 50);
  EXPECT_GT(apart, 50);
}

// --- Overlap ----------------------------------------------------------------

TEST(PhysicsOverlap, MaskAndTriggerFilter) {
  auto world = CreatePhysicsWorld();
  const ColliderId creep = world->Add(Sphere(0.5f), At({0, 0, 0}), 31, false, nullptr);
  const ColliderId flyer = world->Add(Sphere(0.5f), At({1, 2, 0}), 30, false, nullptr);
  const ColliderId tower = world->Add(Box({1, 1, 1}), At({-1, 0, 0}), 29, false, nullptr);
  const ColliderId zone = world->Add(Sphere(3.0f), At({0, 0, 2}), 31, true, nullptr);
  const glm::vec3 c(0, 0, 0);
  EXPECT_THAT(Overlap(*world, c, 3), ElementsAre(creep, flyer, tower, zone));
  EXPECT_THAT(Overlap(*world, c, 3, LayerBit(31)), ElementsAre(creep, zone));
  EXPECT_THAT(Overlap(*world, c, 3, LayerBit(31), TriggerQuery::Ignore), ElementsAre(creep));
  EXPECT_THAT(Overlap(*world, c, 3, LayerBit(31) | LayerBit(30) | LayerBit(29), TriggerQuery::Ignore),
              ElementsAre(creep, flyer, tower));
  EXPECT_THAT(Overlap(*world, c, 3, 0), IsEmpty());
  EXPECT_THAT(Overlap(*world, c, -1), IsEmpty());
  EXPECT_THAT(Overlap(*world, c, std::nanf("")), IsEmpty());

  world->SetLayer(creep, 5);
  world->SetTrigger(zone, false);
  EXPECT_THAT(Overlap(*world, c, 3, LayerBit(31), TriggerQuery::Ignore), ElementsAre(zone));
  EXPECT_THAT(Overlap(*world, c, 3, LayerBit(5)), ElementsAre(creep));
  world->SetLayer(creep, 32);  // out of range: ignored
  EXPECT_EQ(world->Layer(creep), 5);
}

TEST(PhysicsOverlap, ResultsFollowCreationOrderEvenWhenSlotsAreReused) {
  auto world = CreatePhysicsWorld();
  std::vector<ColliderId> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(world->Add(Sphere(0.5f), At({float(i), 0, 0}), 0, false, nullptr));
  world->Remove(ids[1]);
  world->Remove(ids[3]);
  // The newest colliders take the freed slots, which sit before older ones.
  const ColliderId late1 = world->Add(Sphere(0.5f), At({10, 0, 0}), 0, false, nullptr);
  const ColliderId late2 = world->Add(Sphere(0.5f), At({-10, 0, 0}), 0, false, nullptr);
  EXPECT_GT(late1, ids.back());
  EXPECT_GT(late2, late1);
  EXPECT_FALSE(world->Contains(ids[1]));
  EXPECT_THAT(Overlap(*world, {0, 0, 0}, 20), ElementsAre(ids[0], ids[2], ids[4], ids[5], late1, late2));
}

// Hits come into id order by a sorting network up to 64 of them while every
// id fits its 16-bit lanes, and by the id bitmap otherwise; both must agree
// with brute force around the network's sizes (32, 64) and in a world whose
// ids have outgrown the lanes. Creeps are added at random places, and some
// die and are replaced, so neither cells nor slots follow id order.
struct IdOrderCase {
  const char* name;
  int burnedIds;  // colliders added and removed before the field
};

class PhysicsIdOrder : public ::testing::TestWithParam<IdOrderCase> {};

TEST_P(PhysicsIdOrder, BatchedAndSingleQueriesComeInIdOrderAtEveryHitCount) {
  using physics_detail::MakeWorldShape;
  using physics_detail::SphereTouches;
  auto world = CreatePhysicsWorld();
  for (int i = 0; i < GetParam().burnedIds; ++i) world->Remove(world->Add(Sphere(0.5f), At({0, 0, 0}), 0, false, nullptr));
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Creep {
    ColliderId id;
    glm::vec3 at;
    float radius;
  };
  std::vector<Creep> creeps;
  auto spawn = [&] {
    const Creep c{0, {unit(rng) * 60, unit(rng), unit(rng) * 60}, 0.3f + unit(rng) * 0.4f};
    creeps.push_back(c);
    creeps.back().id = world->Add(Sphere(c.radius), At(c.at), 0, false, nullptr);
  };
  for (int i = 0; i < 1200; ++i) spawn();
  for (int i = 0; i < 200; ++i) {
    const size_t victim = static_cast<size_t>(unit(rng) * static_cast<float>(creeps.size() - 1));
    world->Remove(creeps[victim].id);
    creeps.erase(creeps.begin() + static_cast<std::ptrdiff_t>(victim));
  }
  for (int i = 0; i < 200; ++i) spawn();
  // Radii for about 0 to 200 hits; the first queries are answered by the
  // grid, the rest by the snapshot once they come as a batch.
  size_t counts[4] = {};  // queries with at most 32, 64, 200 hits, and more
  for (int q = 0; q < 300; ++q) {
    const glm::vec3 c(unit(rng) * 60, 0.5f, unit(rng) * 60);
    const float r = unit(rng) * unit(rng) * 14.0f;
    std::vector<ColliderId> expected;
    for (const Creep& k : creeps) {
      if (SphereTouches(MakeWorldShape(Sphere(k.radius), At(k.at)), c, r)) expected.push_back(k.id);
    }
    ASSERT_EQ(Overlap(*world, c, r), expected) << "query " << q << " r " << r;
    ++counts[expected.size() <= 32 ? 0 : expected.size() <= 64 ? 1 : expected.size() <= 200 ? 2 : 3];
  }
  EXPECT_GT(counts[0], 20u);
  EXPECT_GT(counts[1], 20u);
  EXPECT_GT(counts[2], 20u);
}

INSTANTIATE_TEST_SUITE_P(PhysicsIds, PhysicsIdOrder,
                         ::testing::Values(IdOrderCase{"Young", 0}, IdOrderCase{"PastSixteenBits", 70000}),
                         [](const ::testing::TestParamInfo<IdOrderCase>& info) { return info.param.name; });

TEST(PhysicsOverlap, UnboundedRadiusFindsEverythingOnTheMask) {
  auto world = CreatePhysicsWorld();
  const ColliderId near = world->Add(Sphere(0.5f), At({0, 0, 0}), 1, false, nullptr);
  const ColliderId far = world->Add(Sphere(0.5f), At({1e6f, -3e5f, 2e6f}), 1, false, nullptr);
  const ColliderId ground = world->Add(Box({400, 1, 400}), At({0, -1, 0}), 8, false, nullptr);
  const ColliderId trigger = world->Add(Capsule(1, 3, 1), At({-9000, 0, 7000}), 1, true, nullptr);
  world->Add(Sphere(0.5f), At({5, 0, 5}), 2, false, nullptr);
  const ColliderId off = world->Add(Sphere(0.5f), At({6, 0, 6}), 1, false, nullptr);
  world->SetEnabled(off, false);
  EXPECT_THAT(Overlap(*world, {0, 0, 0}, kInf, LayerBit(1) | LayerBit(8)), ElementsAre(near, far, ground, trigger));
  EXPECT_THAT(Overlap(*world, {123, 4, -5}, kInf, LayerBit(1), TriggerQuery::Ignore), ElementsAre(near, far));
}

TEST(PhysicsOverlap, LargeCollidersAreFoundFromAnywhereOverThem) {
  auto world = CreatePhysicsWorld();
  const ColliderId ground = world->Add(Box({400, 1, 400}), At({0, -0.5f, 0}), 8, false, nullptr);
  EXPECT_THAT(Overlap(*world, {190, 0.2f, -190}, 0.3f), ElementsAre(ground));
  EXPECT_THAT(Overlap(*world, {190, 0.4f, -190}, 0.3f), IsEmpty());
  // Shrinking it moves it back into the grid; it must still be found.
  world->SetShape(ground, Box({1, 1, 1}));
  EXPECT_THAT(Overlap(*world, {0, 0.2f, 0}, 0.3f), ElementsAre(ground));
  EXPECT_THAT(Overlap(*world, {190, 0.2f, -190}, 0.3f), IsEmpty());
}

// Every overlap path (the whole-list scan of small worlds, the grid, its
// batch snapshot) against a plain loop with the same exact tests. Seeds vary
// the field; coordinates snap to cell edges often, and the wide layout puts
// colliders 128 cells apart, where grid buckets alias. The collider count
// decides which path a query takes, so the table spans both sides of the
// switch.
struct FieldCase {
  uint32_t seed;
  float span;       // half-width of the field
  float snapChance;  // how often a coordinate lands exactly on a multiple of the cell size
  int colliders = 400;
};

class PhysicsRandomField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PhysicsRandomField, GridQueriesMatchBruteForce) {
  using physics_detail::MakeWorldShape;
  using physics_detail::ShapesTouch;
  using physics_detail::SphereTouches;
  using physics_detail::WorldShape;
  const FieldCase& fc = GetParam();
  constexpr float kCell = 4.0f;
  std::mt19937 rng(fc.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto coord = [&](float span) {
    float v = (unit(rng) * 2.0f - 1.0f) * span;
    if (unit(rng) < fc.snapChance) v = std::round(v / kCell) * kCell;
    if (unit(rng) < 0.1f) v += 128.0f * kCell * (unit(rng) < 0.5f ? 1.0f : -1.0f);
    return v;
  };
  auto randomShape = [&] {
    const float pick = unit(rng);
    if (pick < 0.6f) return Sphere(0.1f + unit(rng) * 1.5f);
    if (pick < 0.75f) return Box({0.2f + unit(rng) * 3, 0.2f + unit(rng) * 3, 0.2f + unit(rng) * 3});
    if (pick < 0.95f) return Capsule(0.2f + unit(rng), 0.5f + unit(rng) * 4, int(unit(rng) * 3));
    return Box({10 + unit(rng) * 30, 1, 10 + unit(rng) * 30});  // wider than a cell
  };
  auto randomPose = [&] {
    const glm::quat q = glm::normalize(glm::quat(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
    return At({coord(fc.span), (unit(rng) - 0.5f) * 4, coord(fc.span)}, q,
              glm::vec3(0.5f + unit(rng), 0.5f + unit(rng), 0.5f + unit(rng)));
  };

  PhysicsWorldSettings settings;
  settings.cellSize = kCell;
  auto world = CreatePhysicsWorld(settings);
  struct Ref {
    ColliderId id;
    ColliderShape shape;
    ColliderPose pose;
    uint32_t layerBit;
    bool trigger;
    bool enabled = true;
  };
  std::vector<Ref> refs;
  for (int i = 0; i < fc.colliders; ++i) {
    Ref r{0, randomShape(), randomPose(), LayerBit(int(unit(rng) * 4)), unit(rng) < 0.2f};
    r.id = world->Add(r.shape, r.pose, std::countr_zero(r.layerBit), r.trigger, nullptr);
    if (i % 3 == 0) world->SetTag(r.id, &refs);  // the overlap helper checks hits carry it
    refs.push_back(r);
  }

  auto check = [&](const char* phase) {
    for (int q = 0; q < 150; ++q) {
      const glm::vec3 c(coord(fc.span), (unit(rng) - 0.5f) * 4, coord(fc.span));
      float radius = q % 10 == 0 ? unit(rng) * 40 : unit(rng) * 9;
      if (q % 10 == 5) radius = 0.0f;
      if (q % 25 == 7) radius = std::numeric_limits<float>::infinity();
      const uint32_t mask = q % 3 == 0 ? kAllLayers : (LayerBit(q % 4) | LayerBit((q / 4) % 4));
      const TriggerQuery tq = q % 2 ? TriggerQuery::Include : TriggerQuery::Ignore;
      std::vector<ColliderId> expected;
      for (const Ref& r : refs) {
        if (!r.enabled || !(r.layerBit & mask) || (r.trigger && tq == TriggerQuery::Ignore)) continue;
        if (SphereTouches(MakeWorldShape(r.shape, r.pose), c, radius)) expected.push_back(r.id);
      }
      ASSERT_EQ(Overlap(*world, c, radius, mask, tq), expected)
          << phase << " query " << q << " at (" << c.x << ", " << c.y << ", " << c.z << ") r " << radius;
    }
  };
  auto expectedEnters = [&] {
    Pairs pairs;
    for (size_t i = 0; i < refs.size(); ++i) {
      for (size_t j = i + 1; j < refs.size(); ++j) {
        const Ref& a = refs[i];
        const Ref& b = refs[j];
        if (!a.enabled || !b.enabled || !(a.trigger || b.trigger)) continue;
        if (ShapesTouch(MakeWorldShape(a.shape, a.pose), MakeWorldShape(b.shape, b.pose))) {
          pairs.emplace_back(a.id, b.id);
        }
      }
    }
    return pairs;
  };

  check("initial");
  const Pairs before = expectedEnters();
  ASSERT_EQ(Enters(*world), before) << "initial trigger pairs";

  // Move most colliders (many across cells), toggle some, swap a few shapes,
  // and replace some with new ones, which reuse the freed slots.
  std::vector<Ref> replacements;
  for (Ref& r : refs) {
    const float roll = unit(rng);
    if (roll > 0.9f) {
      world->Remove(r.id);
      Ref n{0, randomShape(), randomPose(), LayerBit(int(unit(rng) * 4)), unit(rng) < 0.2f};
      n.id = world->Add(n.shape, n.pose, std::countr_zero(n.layerBit), n.trigger, nullptr);
      replacements.push_back(n);
      r.id = kNoCollider;
    } else if (roll < 0.6f) {
      r.pose.position += glm::vec3((unit(rng) - 0.5f) * 10, 0, (unit(rng) - 0.5f) * 10);
      world->SetPose(r.id, r.pose);
    } else if (roll < 0.7f) {
      r.pose = randomPose();
      world->SetPose(r.id, r.pose);
    } else if (roll < 0.8f) {
      r.enabled = !r.enabled;
      world->SetEnabled(r.id, r.enabled);
    } else if (roll < 0.85f) {
      r.shape = randomShape();
      world->SetShape(r.id, r.shape);
    }
  }
  std::erase_if(refs, [](const Ref& r) { return r.id == kNoCollider; });
  refs.insert(refs.end(), replacements.begin(), replacements.end());  // ids still ascend
  check("after moves");

  // Entered: the pairs overlapping now that did not before.
  const Pairs now = expectedEnters();
  Pairs entered;
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(entered));
  EXPECT_EQ(Enters(*world), entered) << "trigger pairs after moves";
  EXPECT_THAT(Enters(*world), IsEmpty()) << "nothing moved since";

  // Most colliders die in one tick and new ones take their slots, with
  // queries in between, as a wave's end and the next wave's start do.
  for (size_t i = 0; i < refs.size(); ++i) {
    if (unit(rng) < 0.7f) {
      world->Remove(refs[i].id);
      refs[i].id = kNoCollider;
    }
  }
  std::erase_if(refs, [](const Ref& r) { return r.id == kNoCollider; });
  check("after removals");
  for (int i = 0; i < fc.colliders / 2; ++i) {
    Ref n{0, randomShape(), randomPose(), LayerBit(int(unit(rng) * 4)), unit(rng) < 0.2f};
    n.id = world->Add(n.shape, n.pose, std::countr_zero(n.layerBit), n.trigger, nullptr);
    refs.push_back(n);
  }
  check("after re-adds");
}

INSTANTIATE_TEST_SUITE_P(PhysicsSeeds, PhysicsRandomField,
                         ::testing::Values(FieldCase{1, 40, 0.0f}, FieldCase{2, 40, 0.5f}, FieldCase{3, 12, 0.8f},
                                           FieldCase{4, 100, 0.3f}, FieldCase{5, 300, 0.5f},
                                           FieldCase{6, 1000, 0.2f}, FieldCase{7, 6, 1.0f},
                                           FieldCase{8, 30, 0.5f, 40}, FieldCase{9, 60, 0.3f, 150},
                                           FieldCase{10, 100, 0.3f, 3000}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                           return "Seed" + std::to_string(info.param.seed);
                         });

// Queries that come in batches are answered from a copy of the grid taken at
// the first of them; each kind of change must outdate that copy at once.
TEST(PhysicsOverlap, EveryChangeShowsInTheNextQueryAfterABatch) {
  auto world = CreatePhysicsWorld();
  const ColliderId a = world->Add(Sphere(0.5f), At({1, 0, 0}), 3, false, nullptr);
  const ColliderId b = world->Add(Box({1, 1, 1}), At({-1, 0, 0}), 3, false, nullptr);
  auto batch = [&] {
    for (int i = 0; i < 100; ++i) ASSERT_THAT(Overlap(*world, {0, 0, 0}, 2), ElementsAre(a, b));
  };
  struct Step {
    const char* what;
    void (*change)(PhysicsWorld&, ColliderId, ColliderId);
    uint32_t mask;
    TriggerQuery triggers;
    std::vector<int> expected;  // 0 = a, 1 = b, 2 = the collider the step adds
    void (*undo)(PhysicsWorld&, ColliderId, ColliderId);
  };
  const std::vector<Step> steps = {
      {"move away", [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetPose(x, At({30, 0, 0})); }, kAllLayers,
       TriggerQuery::Include, {1}, [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetPose(x, At({1, 0, 0})); }},
      {"reshape", [](PhysicsWorld& w, ColliderId, ColliderId y) { w.SetShape(y, Box({1, 1, 1}, {-5, 0, 0})); },
       kAllLayers, TriggerQuery::Include, {0},
       [](PhysicsWorld& w, ColliderId, ColliderId y) { w.SetShape(y, Box({1, 1, 1})); }},
      {"layer", [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetLayer(x, 4); }, LayerBit(3),
       TriggerQuery::Include, {1}, [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetLayer(x, 3); }},
      {"trigger", [](PhysicsWorld& w, ColliderId, ColliderId y) { w.SetTrigger(y, true); }, kAllLayers,
       TriggerQuery::Ignore, {0}, [](PhysicsWorld& w, ColliderId, ColliderId y) { w.SetTrigger(y, false); }},
      {"disable", [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetEnabled(x, false); }, kAllLayers,
       TriggerQuery::Include, {1}, [](PhysicsWorld& w, ColliderId x, ColliderId) { w.SetEnabled(x, true); }},
  };
  for (const Step& step : steps) {
    batch();
    step.change(*world, a, b);
    std::vector<ColliderId> expected;
    for (int e : step.expected) expected.push_back(e == 0 ? a : b);
    EXPECT_EQ(Overlap(*world, {0, 0, 0}, 2, step.mask, step.triggers), expected) << step.what;
    step.undo(*world, a, b);
  }
  batch();
  const ColliderId c = world->Add(Sphere(0.5f), At({0, 0, 1}), 3, false, nullptr);
  EXPECT_THAT(Overlap(*world, {0, 0, 0}, 2), ElementsAre(a, b, c)) << "add";
  for (int i = 0; i < 100; ++i) ASSERT_THAT(Overlap(*world, {0, 0, 0}, 2), ElementsAre(a, b, c));
  world->Remove(c);
  EXPECT_THAT(Overlap(*world, {0, 0, 0}, 2), ElementsAre(a, b)) << "remove";
}

// A tick as the game runs it, many times over: every creep moves, then the
// towers query in a batch. Moves of spheres only touch the scan columns and
// the rest of the world catches up lazily, and runs of ticks with nothing
// but moves let the batch's snapshot drift until it must be sorted again;
// other ticks mix in what must force a catch-up or a sort: deaths and
// spawns between queries (slots reused while still owed a catch-up), a
// creep that grows past a cell, one sent to a non-finite place and back,
// layer and enable changes. A ray and a trigger poll end every tick.
TEST(PhysicsOverlap, LazyMovesAgreeWithBruteForceOverManyTicks) {
  using physics_detail::MakeWorldShape;
  using physics_detail::SphereTouches;
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto world = CreatePhysicsWorld();
  struct Creep {
    ColliderId id;
    ColliderPose pose;
    float radius;
    int layer;
    bool enabled = true;
    glm::vec3 step;
  };
  std::vector<Creep> creeps;
  auto spawn = [&] {
    Creep c{0, At({unit(rng) * 120, unit(rng), unit(rng) * 120}), 0.3f + unit(rng) * 0.4f, unit(rng) < 0.2f ? 1 : 0, true, glm::vec3(0.0f)};
    c.step = glm::vec3((unit(rng) - 0.5f) * 0.6f, 0, (unit(rng) - 0.5f) * 0.6f);
    c.id = world->Add(Sphere(c.radius), c.pose, c.layer, false, nullptr);
    creeps.push_back(c);
  };
  for (int i = 0; i < 1500; ++i) spawn();
  auto expected = [&](glm::vec3 c, float r, uint32_t mask) {
    std::vector<ColliderId> ids;
    for (const Creep& k : creeps) {
      if (k.enabled && (LayerBit(k.layer) & mask) && SphereTouches(MakeWorldShape(Sphere(k.radius), k.pose), c, r)) {
        ids.push_back(k.id);
      }
    }
    return ids;  // creeps stay in id order: removals erase, spawns append
  };
  auto queries = [&](int tick, int count) {
    for (int q = 0; q < count; ++q) {
      const glm::vec3 c(unit(rng) * 120, 1, unit(rng) * 120);
      const float r = 4 + unit(rng) * 12;
      const uint32_t mask = q % 2 ? LayerBit(0) : (LayerBit(0) | LayerBit(1));
      ASSERT_EQ(Overlap(*world, c, r, mask), expected(c, r, mask)) << "tick " << tick << " query " << q;
    }
  };
  for (int tick = 0; tick < 24; ++tick) {
    const bool quiet = tick % 6 < 4;  // moves alone
    for (Creep& k : creeps) {
      k.pose.position += k.step;
      world->SetPose(k.id, k.pose);
    }
    Creep& odd = creeps[static_cast<size_t>(tick) * 7 % creeps.size()];
    switch (quiet ? -1 : tick % 4) {
      case 0: odd.pose.scale = glm::vec3(20.0f); break;  // past a cell
      case 1: odd.pose.position.x = std::numeric_limits<float>::infinity(); break;
      case 2: odd.layer = 1 - odd.layer; world->SetLayer(odd.id, odd.layer); break;
      case 3: odd.enabled = !odd.enabled; world->SetEnabled(odd.id, odd.enabled); break;
      default: break;
    }
    world->SetPose(odd.id, odd.pose);
    if (!std::isfinite(odd.pose.position.x)) odd.enabled = false;  // nothing finds it out there
    queries(tick, 20);
    if (!std::isfinite(odd.pose.position.x)) {
      odd.pose.position.x = 50.0f;
      odd.enabled = true;
      world->SetPose(odd.id, odd.pose);
    }
    // Deaths and spawns mid-tick, then the rest of the towers.
    for (int i = 0; i < (quiet ? 0 : 30); ++i) {
      const size_t victim = static_cast<size_t>(unit(rng) * static_cast<float>(creeps.size() - 1));
      world->Remove(creeps[victim].id);
      creeps.erase(creeps.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    for (int i = 0; i < (quiet ? 0 : 30); ++i) spawn();
    queries(tick, 40);
    // A creep lifted above the rest by a plain move is where a ray from
    // above finds it.
    Creep& probe = creeps[static_cast<size_t>(tick) * 13 % creeps.size()];
    if (probe.enabled && probe.pose.scale.x == 1.0f) {
      probe.pose.position.y = 40.0f + static_cast<float>(tick);
      world->SetPose(probe.id, probe.pose);
      PhysicsHit hit;
      const glm::vec3 above = probe.pose.position + glm::vec3(0, 100, 0);
      ASSERT_TRUE(world->Raycast(above, {0, -1, 0}, kInf, kAllLayers, hit)) << "tick " << tick;
      EXPECT_EQ(hit.collider, probe.id) << "tick " << tick;
      EXPECT_NEAR(hit.point.y, probe.pose.position.y + probe.radius, 1e-3f) << "tick " << tick;
    }
    EXPECT_THAT(Enters(*world), IsEmpty()) << "no triggers in this world";
  }
}

// --- Rays and line casts ------------------------------------------------------

TEST(PhysicsRaycast, NearestHitWithMaskTriggerAndRange) {
  auto world = CreatePhysicsWorld();
  const ColliderId trigger = world->Add(Sphere(1), At({0, 0, 5}), 2, true, nullptr);
  const ColliderId wall = world->Add(Box({4, 4, 1}), At({0, 0, 10}), 3, false, nullptr);
  const ColliderId back = world->Add(Sphere(1), At({0, 0, 20}), 4, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 2}, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, trigger);
  EXPECT_NEAR(hit.distance, 4.0f, kCastTolerance);
  EXPECT_NEAR(hit.point.z, 4.0f, kCastTolerance);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit, TriggerQuery::Ignore));
  EXPECT_EQ(hit.collider, wall);
  EXPECT_NEAR(hit.distance, 9.5f, kCastTolerance);

  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, LayerBit(4), hit));
  EXPECT_EQ(hit.collider, back);
  EXPECT_NEAR(hit.distance, 19.0f, kCastTolerance);

  PhysicsHit untouched;
  untouched.collider = 77;
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, 18.9f, LayerBit(4), untouched));
  EXPECT_EQ(untouched.collider, 77u);
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, -1}, kInf, kAllLayers, untouched));
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 0}, kInf, kAllLayers, untouched));
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, 0, untouched));
}

TEST(PhysicsRaycast, RayFromInsideAColliderSeesPastIt) {
  auto world = CreatePhysicsWorld();
  world->Add(Capsule(0.5f, 2, 1), At({0, 1, 0}), 29, false, nullptr);  // the caster's own body
  const ColliderId target = world->Add(Sphere(0.5f), At({0, 1, 6}), 31, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast({0, 1, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, target);
  EXPECT_NEAR(hit.distance, 5.5f, kCastTolerance);
}

TEST(PhysicsRaycast, EqualDistancesGoToTheLowerId) {
  auto world = CreatePhysicsWorld();
  // Recycle slots so the lower id sits in the later slot. The three boxes
  // share the face plane z = 4, reached through different transforms.
  const ColliderId filler1 = world->Add(Sphere(1), At({50, 0, 0}), 0, false, nullptr);
  const ColliderId filler2 = world->Add(Sphere(1), At({60, 0, 0}), 0, false, nullptr);
  world->Remove(filler2);
  const ColliderId first = world->Add(Box({2, 2, 2}), At({0, 0, 5}, AboutZ(90)), 0, false, nullptr);
  world->Remove(filler1);
  const ColliderId second = world->Add(Box({2, 2, 2}), At({0, 0, 5}), 0, false, nullptr);
  const ColliderId third = world->Add(Box({6, 6, 1}, {0.3f, 0, 0}), At({0, 0, 4.5f}), 0, false, nullptr);
  ASSERT_LT(first, second);
  PhysicsHit hit;
  for (const ColliderId expected : {first, second, third}) {
    ASSERT_TRUE(world->Raycast({0.1f, 0.2f, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
    EXPECT_EQ(hit.collider, expected);
    ASSERT_TRUE(world->SphereCast({0, 0, -5}, 0.5f, {0, 0, 1}, kInf, kAllLayers, hit));
    EXPECT_EQ(hit.collider, expected);
    world->Remove(expected);
  }
}

TEST(PhysicsRaycast, SeesMovesShapeChangesAndScaleMadeSinceTheLastCast) {
  auto world = CreatePhysicsWorld();
  const ColliderId id = world->Add(Sphere(0.5f), At({0, 0, 10}), 0, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 9.5f, kCastTolerance);

  world->SetPose(id, At({0, 0, 20}));
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 19.5f, kCastTolerance);

  world->SetPose(id, At({0, 0, 20}, {1, 0, 0, 0}, {4, 4, 4}));
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 18.0f, kCastTolerance);

  world->SetShape(id, Box({1, 1, 1}));
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 18.0f, kCastTolerance);
  ASSERT_TRUE(world->Raycast({0, 1.9f, 0}, {0, 0, 1}, kInf, kAllLayers, hit));  // a box corner region a sphere lacks
  EXPECT_NEAR(hit.distance, 18.0f, kCastTolerance);

  world->SetShape(id, Capsule(0.25f, 4, 0));
  ASSERT_TRUE(world->Raycast({7.9f, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));  // capsule runs along x: +-8
  EXPECT_NEAR(hit.distance, 20.0f - std::sqrt(1.0f - (7.9f - 7.0f) * (7.9f - 7.0f)), kCastTolerance);
}

TEST(PhysicsLinecast, HitsOnlyBetweenTheEnds) {
  auto world = CreatePhysicsWorld();
  const ColliderId wall = world->Add(Box({10, 4, 1}), At({0, 2, 5}), 8, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->Linecast({0, 1, 0}, {0, 1, 10}, kAllLayers, hit));
  EXPECT_EQ(hit.collider, wall);
  EXPECT_NEAR(hit.distance, 4.5f, kCastTolerance);
  EXPECT_FALSE(world->Linecast({0, 1, 0}, {0, 1, 4.4f}, kAllLayers, hit));
  EXPECT_FALSE(world->Linecast({0, 1, 10}, {0, 1, 5.6f}, kAllLayers, hit));
  EXPECT_FALSE(world->Linecast({0, 5, 0}, {0, 5, 10}, kAllLayers, hit));  // passes over
  EXPECT_FALSE(world->Linecast({0, 1, 0}, {0, 1, 10}, LayerBit(9), hit));
  EXPECT_FALSE(world->Linecast({0, 1, 0}, {0, 1, 0}, kAllLayers, hit));
  ASSERT_TRUE(world->Linecast({0, 1, 10}, {0, 1, 0}, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 4.5f, kCastTolerance);
  EXPECT_NEAR(hit.normal.z, 1.0f, 1e-3f);
}

// Casts against a reference that shares no code with the world: sphere
// tracing on exact signed distances, where a sweep of radius r is a ray
// against each shape grown by r. Each shape is traced on its own, so the
// nearest and the runner-up are both known; hits closer than the runner-up
// by less than the cast tolerance only have their distance compared.
class PhysicsCastAccuracy : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PhysicsCastAccuracy, RaysAndSweepsMatchExactGeometry) {
  using physics_detail::MakeWorldShape;
  using physics_detail::WorldShape;
  std::mt19937 rng(GetParam());
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto world = CreatePhysicsWorld();
  struct Ref {
    ColliderId id;
    WorldShape shape;
  };
  std::vector<Ref> refs;
  for (int i = 0; i < 40; ++i) {
    const float pick = unit(rng);
    ColliderShape shape = pick < 0.35f   ? Sphere(0.2f + unit(rng) * 1.5f)
                          : pick < 0.7f ? Box({0.2f + unit(rng) * 3, 0.2f + unit(rng) * 3, 0.2f + unit(rng) * 3})
                                        : Capsule(0.2f + unit(rng), 0.5f + unit(rng) * 4, int(unit(rng) * 3));
    const glm::quat q = glm::normalize(glm::quat(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
    const ColliderPose pose = At({(unit(rng) - 0.5f) * 40, (unit(rng) - 0.5f) * 10, (unit(rng) - 0.5f) * 40}, q,
                                 glm::vec3(0.5f + unit(rng), 0.5f + unit(rng), 0.5f + unit(rng)));
    refs.push_back({world->Add(shape, pose, 0, false, nullptr), MakeWorldShape(shape, pose)});
  }
  int compared = 0;
  for (int k = 0; k < 300; ++k) {
    const glm::vec3 o((unit(rng) - 0.5f) * 50, (unit(rng) - 0.5f) * 12, (unit(rng) - 0.5f) * 50);
    const glm::vec3 dir = glm::normalize(glm::vec3(unit(rng) - 0.5f, (unit(rng) - 0.5f) * 0.3f, unit(rng) - 0.5f));
    const float radius = k % 2 ? 0.0f : 0.1f + unit(rng) * 1.5f;
    const float maxT = 60.0f;
    float best = std::numeric_limits<float>::infinity();
    float second = best;
    ColliderId bestId = kNoCollider;
    bool ambiguous = false;
    for (const Ref& r : refs) {
      if (SignedDistance(r.shape, o) <= radius + 1e-3) continue;  // touching the start: skipped by both
      const float t = TraceDistance(r.shape, radius, o, dir, maxT);
      if (std::isnan(t)) ambiguous = true;
      if (t < best) {
        second = best;
        best = t;
        bestId = r.id;
      } else if (t < second) {
        second = t;
      }
    }
    if (ambiguous || std::abs(best - maxT) < 0.01f) continue;
    PhysicsHit hit;
    const bool got = radius > 0 ? world->SphereCast(o, radius, dir, maxT, kAllLayers, hit)
                                : world->Raycast(o, dir, maxT, kAllLayers, hit);
    ++compared;
    ASSERT_EQ(got, std::isfinite(best)) << "cast " << k << " radius " << radius;
    if (!got) continue;
    EXPECT_NEAR(hit.distance, best, kCastTolerance) << "cast " << k << " radius " << radius;
    if (second - best > kCastTolerance) {
      EXPECT_EQ(hit.collider, bestId) << "cast " << k;
    }
    const Ref& r = *std::find_if(refs.begin(), refs.end(), [&](const Ref& x) { return x.id == hit.collider; });
    EXPECT_NEAR(SignedDistance(r.shape, hit.point), 0.0f, kCastTolerance) << "cast " << k << " point off the surface";
  }
  EXPECT_GT(compared, 200);
}

INSTANTIATE_TEST_SUITE_P(PhysicsSeeds, PhysicsCastAccuracy, ::testing::Values(11u, 12u, 13u, 14u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

// --- Sphere sweeps ------------------------------------------------------------

TEST(PhysicsSphereCast, StopsAtFirstContactAndSkipsStartOverlaps) {
  auto world = CreatePhysicsWorld();
  const ColliderId atStart = world->Add(Sphere(1), At({0, 0, 1.5f}), 0, false, nullptr);
  const ColliderId trigger = world->Add(Sphere(1), At({0, 0, 6}), 1, true, nullptr);
  const ColliderId target = world->Add(Sphere(1), At({0.5f, 0, 10}), 0, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->SphereCast({0, 0, 0}, 1, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, trigger);
  EXPECT_NEAR(hit.distance, 4.0f, kCastTolerance);
  EXPECT_NEAR(hit.point.z, 5.0f, kCastTolerance);

  ASSERT_TRUE(world->SphereCast({0, 0, 0}, 1, {0, 0, 1}, kInf, kAllLayers, hit, TriggerQuery::Ignore));
  EXPECT_EQ(hit.collider, target);
  // Centres end 2 apart with 0.5 sideways: travel = 10 - sqrt(4 - 0.25).
  EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(3.75f), kCastTolerance);
  EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-3f);
  EXPECT_LT(hit.normal.z, -0.9f);

  EXPECT_FALSE(world->SphereCast({0, 0, 0}, 1, {0, 0, 1}, 7.0f, LayerBit(0), hit));
  EXPECT_FALSE(world->SphereCast({0, 0, 0}, 1, {0, 0, -1}, kInf, kAllLayers, hit));
  // Once the first collider no longer touches the start, it is the hit.
  world->SetPose(atStart, At({0, 0, 2.5f}));
  ASSERT_TRUE(world->SphereCast({0, 0, 0}, 1, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, atStart);
  EXPECT_NEAR(hit.distance, 0.5f, kCastTolerance);
}

// --- Trigger enters -----------------------------------------------------------

TEST(PhysicsTriggers, EnterIsReportedOncePerEntry) {
  auto world = CreatePhysicsWorld();
  const ColliderId creep = world->Add(Capsule(0.5f, 2, 1), At({0, 1, 0}), 31, false, nullptr);
  const ColliderId wall = world->Add(Box({1, 3, 1}), At({0.8f, 1, 0}), 8, false, nullptr);  // touches creep, no trigger
  const ColliderId shot = world->Add(Sphere(0.2f), At({-5, 1, 0}), 0, true, nullptr);
  EXPECT_THAT(Enters(*world), IsEmpty());

  world->SetPose(shot, At({-0.6f, 1, 0}));
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(creep, shot)));
  world->SetPose(shot, At({-0.5f, 1, 0}));
  EXPECT_THAT(Enters(*world), IsEmpty());  // still inside
  world->SetPose(shot, At({-3, 1, 0}));
  EXPECT_THAT(Enters(*world), IsEmpty());  // left
  world->SetPose(shot, At({-0.6f, 1.5f, 0}));
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(creep, shot)));  // entered again

  // Through the creep into the wall too: only the new pair.
  world->SetPose(shot, At({0.3f, 1, 0}));
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(wall, shot)));

  // Disabling drops the pair; enabling while overlapping is a new entry.
  world->SetEnabled(creep, false);
  EXPECT_THAT(Enters(*world), IsEmpty());
  world->SetEnabled(creep, true);
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(creep, shot)));

  world->Remove(wall);
  world->SetPose(shot, At({-5, 1, 0}));
  EXPECT_THAT(Enters(*world), IsEmpty());
}

TEST(PhysicsTriggers, TriggerPairsAreReportedOnceAndSorted) {
  auto world = CreatePhysicsWorld();
  const ColliderId a = world->Add(Sphere(1), At({0, 0, 0}), 0, true, nullptr);
  const ColliderId b = world->Add(Sphere(1), At({1.5f, 0, 0}), 0, true, nullptr);
  const ColliderId c = world->Add(Sphere(1), At({-1.5f, 0, 0}), 0, false, nullptr);
  const ColliderId d = world->Add(Sphere(1), At({3, 0, 0}), 0, false, nullptr);
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(a, b), std::make_pair(a, c), std::make_pair(b, d)));
  world->SetTrigger(b, false);
  EXPECT_THAT(Enters(*world), IsEmpty());  // a-b still overlaps with a trigger: nothing new
  world->SetTrigger(a, false);
  EXPECT_THAT(Enters(*world), IsEmpty());
  world->SetTrigger(a, true);
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(a, b), std::make_pair(a, c)));
}

// Without a trigger the moves are not filed into the grid at each collect;
// the first trigger to come (added, or a collider turned into one) must
// still meet every collider where it last moved, however many collects it
// skipped.
TEST(PhysicsTriggers, ATriggerArrivingLateSeesWhereEverythingMoved) {
  auto world = CreatePhysicsWorld();
  const ColliderId creep = world->Add(Sphere(0.25f), At({0, 0, 0}), 0, false, nullptr);
  const ColliderId other = world->Add(Sphere(0.25f), At({50, 0, 0}), 0, false, nullptr);
  for (int step = 1; step <= 40; ++step) {
    world->SetPose(creep, At({step * 0.5f, 0, 0}));  // across several grid cells
    EXPECT_THAT(Enters(*world), IsEmpty());
  }
  const ColliderId shot = world->Add(Sphere(0.5f), At({20, 0, 0}), 0, true, nullptr);
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(creep, shot)));

  world->Remove(shot);
  world->SetPose(creep, At({50, 0, 0.4f}));
  EXPECT_THAT(Enters(*world), IsEmpty());
  world->SetTrigger(other, true);
  EXPECT_THAT(Enters(*world), ElementsAre(std::make_pair(creep, other)));
}

// --- Lifetime ------------------------------------------------------------------

TEST(PhysicsLifetime, DisabledCollidersAreInvisibleUntilEnabled) {
  auto world = CreatePhysicsWorld();
  const ColliderId id = world->Add(Sphere(1), At({0, 0, 5}), 0, false, nullptr);
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));  // now known to Bullet
  world->SetEnabled(id, false);
  EXPECT_FALSE(world->IsEnabled(id));
  EXPECT_THAT(Overlap(*world, {0, 0, 5}, 1), IsEmpty());
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_FALSE(world->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, kInf, kAllLayers, hit));
  // Moved while disabled: found at the new place once enabled.
  world->SetPose(id, At({0, 0, 8}));
  world->SetEnabled(id, true);
  EXPECT_THAT(Overlap(*world, {0, 0, 8}, 0.1f), ElementsAre(id));
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 7.0f, kCastTolerance);
}

TEST(PhysicsLifetime, RemovedIdsAreGoneForGoodAndNeverReused) {
  auto world = CreatePhysicsWorld();
  int owner = 0;
  const ColliderId a = world->Add(Sphere(1), At({0, 0, 5}), 3, true, &owner);
  EXPECT_EQ(world->User(a), &owner);
  EXPECT_EQ(world->Tag(a), nullptr);
  int tag = 0;
  world->SetTag(a, &tag);
  EXPECT_EQ(world->Tag(a), &tag);
  EXPECT_EQ(world->Layer(a), 3);
  EXPECT_TRUE(world->IsTrigger(a));
  EXPECT_EQ(world->Count(), 1u);
  PhysicsHit hit;
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  world->Remove(a);
  EXPECT_EQ(world->Count(), 0u);
  EXPECT_FALSE(world->Contains(a));
  EXPECT_EQ(world->User(a), nullptr);
  EXPECT_EQ(world->Tag(a), nullptr);
  EXPECT_EQ(world->Layer(a), -1);
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_THAT(Overlap(*world, {0, 0, 5}, kInf), IsEmpty());

  // Calls on the stale id change nothing, even once its slot is reused.
  const ColliderId b = world->Add(Sphere(1), At({0, 0, 20}), 4, false, nullptr);
  EXPECT_GT(b, a);
  world->SetPose(a, At({0, 0, 5}));
  world->SetEnabled(a, false);
  world->SetLayer(a, 9);
  world->SetTag(a, &tag);
  world->Remove(a);
  EXPECT_EQ(world->Layer(b), 4);
  EXPECT_TRUE(world->IsEnabled(b));
  EXPECT_EQ(world->Tag(b), nullptr);
  EXPECT_THAT(Overlap(*world, {0, 0, 20}, 0.1f), ElementsAre(b));
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, hit));
  EXPECT_EQ(hit.collider, b);
  EXPECT_NEAR(hit.distance, 19.0f, kCastTolerance);
}

}  // namespace
}  // namespace rd
