// Transforms: local and world poses through a parent chain, Euler angles in
// degrees with y up, re-parenting with and without keeping the world pose,
// path lookup and facing. Objects here are dormant; transforms need no engine.
#include "platform/core/transform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/core/object.h"

namespace rd {
namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << "x";
  EXPECT_NEAR(a.y, b.y, tol) << "y";
  EXPECT_NEAR(a.z, b.z, tol) << "z";
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(glm::quat a, glm::quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f); }

TEST(TransformTest, EulerDegreesTurnAboutYUpAxes) {
  Object o;
  Transform& t = o.transform();
  // Yaw 90: forward (+z) turns to +x.
  t.SetLocalEulerAngles({0, 90, 0});
  ExpectNear(t.forward(), {1, 0, 0});
  ExpectNear(t.up(), {0, 1, 0});
  // Pitch 90: forward turns down.
  t.SetLocalEulerAngles({90, 0, 0});
  ExpectNear(t.forward(), {0, -1, 0});
  // Roll 90: right (+x) turns up.
  t.SetLocalEulerAngles({0, 0, 90});
  ExpectNear(t.right(), {0, 1, 0});
  // Roll, then pitch, then yaw: pitch tips the rolled frame, yaw turns it.
  t.SetLocalEulerAngles({30, 90, 0});
  ExpectNear(t.forward(), {std::cos(glm::radians(30.0f)), -std::sin(glm::radians(30.0f)), 0});
}

TEST(TransformTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    glm::vec3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},        {{0, -90, 0}, {0, 270, 0}},   {{10, 20, 30}, {10, 20, 30}},
      {{-10, 370, -30}, {350, 10, 330}}, {{0, 360, 0}, {0, 0, 0}},  {{45, 180, 0}, {45, 180, 0}},
      {{89, 45, 0}, {89, 45, 0}},
  };
  for (const Case& c : cases) {
    Object o;
    o.transform().SetLocalEulerAngles(c.in);
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    ExpectNear(o.transform().localEulerAngles(), c.out, 1e-2f);
    ExpectNear(o.transform().eulerAngles(), c.out, 1e-2f);
  }
  // Straight up or down: whatever angles come back name the same rotation.
  for (float pitch : {90.0f, -90.0f}) {
    Object o;
    o.transform().SetLocalEulerAngles({pitch, 30, 0});
    glm::vec3 e = o.transform().localEulerAngles();
    ExpectSameRotation(QuatFromEuler(e), QuatFromEuler({pitch, 30, 0}));
  }
}

TEST(TransformTest, WorldPoseComposesThroughParents) {
  Object root("Root"), mid("Mid"), leaf("Leaf");
  mid.transform().SetParent(&root.transform());
  leaf.transform().SetParent(&mid.transform());
  root.transform().SetLocalPosition({10, 0, 0});
  root.transform().SetLocalEulerAngles({0, 90, 0});
  root.transform().SetLocalScale({2, 2, 2});
  mid.transform().SetLocalPosition({0, 0, 1});  // 2 units along root's forward (+x)
  leaf.transform().SetLocalPosition({1, 0, 0});  // 2 units along root's right (-z)
  ExpectNear(mid.transform().position(), {12, 0, 0});
  ExpectNear(leaf.transform().position(), {12, 0, -2});
  ExpectNear(leaf.transform().lossyScale(), {2, 2, 2});
  ExpectNear(leaf.transform().eulerAngles(), {0, 90, 0}, 1e-2f);
  ExpectNear(leaf.transform().InverseTransformPoint(leaf.transform().position()), {0, 0, 0});
  ExpectNear(root.transform().TransformPoint({0, 0, 1}), {12, 0, 0});

  // A parent that moves later drags the cached world pose along.
  root.transform().SetLocalPosition({0, 5, 0});
  ExpectNear(leaf.transform().position(), {2, 5, -2});
  uint64_t v = leaf.transform().version();
  root.transform().SetLocalScale({1, 1, 1});
  EXPECT_GT(leaf.transform().version(), v);

  // Setting the world pose of a child solves for its local pose.
  leaf.transform().SetPosition({0, 0, 0});
  ExpectNear(leaf.transform().position(), {0, 0, 0});
  leaf.transform().SetRotation(QuatFromEuler({0, 0, 0}));
  ExpectNear(leaf.transform().localEulerAngles(), {0, 270, 0}, 1e-2f);
}

// A root answers its position and rotation from its local pose without
// building the matrix; what it answers must be what the matrix holds, to the
// bit, or a walk that reads one and a draw that reads the other drift apart
// (and the state hash with them). Signed zeros, denormals, large values and
// odd scales are where a shortcut and the matrix part.
TEST(TransformTest, ARootReadsItsPoseAsItsMatrixHoldsIt) {
  struct Pose {
    glm::vec3 position;
    glm::vec3 euler;
    glm::vec3 scale;
  };
  const Pose poses[] = {
      {{-0.0f, 0.0f, -0.0f}, {0, 0, 0}, {1, 1, 1}},
      {{1e-40f, -1e-40f, 3.5f}, {10, 200, 30}, {0.5f, 2, 1}},
      {{1.0e7f, -2.5e6f, 123.456f}, {0, 90, 0}, {0, 1, -1}},
      {{-120.25f, 0.0f, 77.125f}, {45, 45, 45}, {-3, -3, -3}},
  };
  Object o("Root");
  for (const Pose& p : poses) {
    o.transform().SetPositionAndRotation(p.position, QuatFromEuler(p.euler));
    o.transform().SetLocalScale(p.scale);
    // Read before the matrix exists, then from it.
    const glm::vec3 at = o.transform().position();
    const glm::quat rot = o.transform().rotation();
    const glm::vec3 column(o.transform().localToWorld()[3]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(at[i]), std::bit_cast<uint32_t>(column[i])) << "axis " << i;
      EXPECT_EQ(std::bit_cast<uint32_t>(at[i]), std::bit_cast<uint32_t>(o.transform().position()[i]));
    }
    EXPECT_EQ(rot, o.transform().localRotation());
    EXPECT_EQ(rot, o.transform().rotation());
  }
}

TEST(TransformTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  Object a("A"), b("B"), child("C");
  a.transform().SetLocalPosition({5, 0, 0});
  a.transform().SetLocalEulerAngles({0, 90, 0});
  a.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({1, 2, 3});
  child.transform().SetLocalEulerAngles({0, 45, 0});

  child.transform().SetParent(&a.transform());
  ExpectNear(child.transform().position(), {1, 2, 3});
  ExpectNear(child.transform().eulerAngles(), {0, 45, 0}, 1e-2f);
  ExpectNear(child.transform().lossyScale(), {1, 1, 1});
  EXPECT_EQ(a.transform().childCount(), 1u);
  EXPECT_TRUE(child.transform().IsChildOf(&a.transform()));

  glm::vec3 local = child.transform().localPosition();
  child.transform().SetParent(&b.transform(), false);
  ExpectNear(child.transform().localPosition(), local);
  EXPECT_EQ(a.transform().childCount(), 0u);
  EXPECT_EQ(child.transform().parent(), &b.transform());

  // Cycles and self-parenting are refused.
  b.transform().SetParent(&child.transform());
  EXPECT_EQ(b.transform().parent(), nullptr);
  child.transform().SetParent(&child.transform());
  EXPECT_EQ(child.transform().parent(), &b.transform());
}

TEST(TransformTest, FindsChildrenByNameAndPath) {
  Object tower("Tower"), turret("Turret"), barrel("Barrel"), other("Barrel");
  turret.transform().SetParent(&tower.transform());
  barrel.transform().SetParent(&turret.transform());
  other.transform().SetParent(&tower.transform());
  Transform& t = tower.transform();
  EXPECT_EQ(t.Find("Turret"), &turret.transform());
  EXPECT_EQ(t.Find("Turret/Barrel"), &barrel.transform());
  EXPECT_EQ(t.Find("Barrel"), &other.transform());  // direct child only
  EXPECT_EQ(t.Find("Turret/Missing"), nullptr);
  EXPECT_EQ(barrel.transform().Find("../.."), &t);
  EXPECT_EQ(t.Find(".."), nullptr);
  EXPECT_EQ(barrel.transform().Path(), "Tower/Turret/Barrel");
  EXPECT_EQ(barrel.transform().root(), &t);
}

TEST(TransformTest, LookAtTurnsForwardToTheTargetEvenStraightUpOrDown) {
  Object o;
  o.transform().SetPosition({0, 10, 0});
  for (glm::vec3 target : {glm::vec3(5, 10, 0), glm::vec3(0, 0, 0), glm::vec3(0, 20, 0), glm::vec3(-3, 4, 7)}) {
    o.transform().LookAt(target);
    glm::vec3 want = glm::normalize(target - o.transform().position());
    glm::vec3 f = o.transform().forward();
    ASSERT_FALSE(std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.z));
    ExpectNear(f, want);
    EXPECT_NEAR(glm::length(o.transform().rotation()), 1.0f, 1e-5f);
  }
  // Level targets keep the object upright.
  o.transform().LookAt({5, 10, 5});
  EXPECT_NEAR(o.transform().up().y, 1.0f, 1e-5f);
  // Looking at its own position changes nothing.
  glm::quat before = o.transform().rotation();
  o.transform().LookAt(o.transform().position());
  ExpectSameRotation(o.transform().rotation(), before);
}

}  // namespace
}  // namespace rd
