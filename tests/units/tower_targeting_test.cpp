// Target choice, the three scans, the setters and turret aiming.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "units/tower_attack_test_support.h"
#include "units/tower_targeting.h"

namespace rd {
namespace {

using test::RunSeconds;
using P = UnitTower::_TargetPriority;
using Area = UnitTower::_TargetingArea;

// ---- the choice among candidates -------------------------------------------------------

struct ChoiceCase {
  const char* name;
  P priority;
  std::vector<TargetCandidate> candidates;  // `unit` set to a dummy where it matters
  int expected;
};

Unit* const kSomeUnit = reinterpret_cast<Unit*>(alignof(Unit));

TargetCandidate C(float distance, float hp, float moved = 0, bool unit = true) {
  return TargetCandidate{unit ? kSomeUnit : nullptr, distance, hp, moved};
}

// The same candidate carrying its collider's id, for lists out of id order.
TargetCandidate Id(TargetCandidate c, uint32_t id) {
  c.order = id;
  return c;
}

class ChooseTargetTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseTargetTest, PicksByPriorityFirstWinsTies) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChooseTarget(c.candidates, c.priority), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, ChooseTargetTest,
    ::testing::Values(
        ChoiceCase{"NearestTieFirst", P::Nearest, {C(3, 1), C(2, 1), C(2, 1)}, 1},
        ChoiceCase{"NearestWithoutUnit", P::Nearest, {C(3, 1), C(1, 0, 0, false)}, 1},
        ChoiceCase{"WeakestTieFirst", P::Weakest, {C(1, 8), C(2, 5), C(3, 5)}, 1},
        ChoiceCase{"WeakestSkipsZeroHP", P::Weakest, {C(1, 0), C(2, 4), C(3, 6)}, 1},
        ChoiceCase{"WeakestAllZero", P::Weakest, {C(1, 0), C(2, 0)}, -1},
        ChoiceCase{"ToughestTieFirst", P::Toughest, {C(1, 7), C(2, 9), C(3, 9)}, 1},
        ChoiceCase{"ToughestNeverZero", P::Toughest, {C(1, 0), C(2, 0)}, -1},
        ChoiceCase{"FirstTieFirst", P::First, {C(1, 5, 2), C(2, 5, 6), C(3, 5, 6)}, 1},
        ChoiceCase{"FirstNeverUnmoved", P::First, {C(1, 5, 0), C(2, 5, 0)}, -1},
        ChoiceCase{"NoneAtAll", P::Nearest, {}, -1},
        // Out of id order, a tie goes to the lower id wherever it stands;
        // the starting bounds are no candidate to tie with.
        ChoiceCase{"NearestTieLowerId", P::Nearest, {Id(C(2, 1), 9), Id(C(3, 1), 1), Id(C(2, 1), 4)}, 2},
        ChoiceCase{"NearestInfinityNever", P::Nearest, {Id(C(INFINITY, 1), 1)}, -1},
        ChoiceCase{"WeakestTieLowerId", P::Weakest, {Id(C(1, 5), 8), Id(C(2, 5), 2), Id(C(3, 0), 1)}, 1},
        ChoiceCase{"ToughestTieLowerId", P::Toughest, {Id(C(1, 9), 8), Id(C(2, 9), 2), Id(C(3, 9, 0, false), 1)}, 1},
        ChoiceCase{"ToughestZeroNeverTies", P::Toughest, {Id(C(1, 0), 5), Id(C(2, 0), 1)}, -1},
        ChoiceCase{"FirstTieLowerId", P::First, {Id(C(1, 5, 6), 8), Id(C(2, 5, 6), 2), Id(C(3, 5, 0), 1)}, 1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(ChooseTargetRandomTest, CoversEveryCandidateAndDrawsNothingForNone) {
  Random::Seed(3);
  const std::vector<TargetCandidate> four = {C(1, 1), C(2, 1), C(3, 1), C(4, 1)};
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int k = ChooseTarget(four, P::Random);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 4u);
  // A value outside the five is Random too.
  EXPECT_GE(ChooseTarget(four, static_cast<P>(9)), 0);

  Random::Seed(5);
  const float expected = Random::Value();
  Random::Seed(5);
  EXPECT_EQ(ChooseTarget({}, P::Random), -1);
  EXPECT_EQ(Random::Value(), expected);
}

TEST(TowerLookRotationTest, MatchesTheLookAtRotationAndItsAngleTest) {
  Random::Seed(9);
  for (int i = 0; i < 500; ++i) {
    const glm::vec3 dir(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
    if (glm::length(dir) < 1e-3f) continue;
    const glm::quat fast = TowerLookRotation(dir);
    const glm::quat lookAt = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
    // Compared by the axes they turn: the angle between two nearly equal
    // rotations is below what an arc cosine resolves in float.
    for (glm::vec3 axis : {glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)})
      ASSERT_LT(glm::distance(fast * axis, lookAt * axis), 1e-5f) << dir.x << " " << dir.y << " " << dir.z;
    const float angle = RotationAngle(fast, glm::quat(1, 0, 0, 0));
    // Away from the boundary the two tests agree.
    for (float limit : {10.0f, 30.0f, 90.0f, 170.0f}) {
      if (std::abs(angle - limit) > 0.01f) {
        EXPECT_EQ(WithinAngle(fast, glm::quat(1, 0, 0, 0), limit), angle < limit);
      }
    }
  }
  // Straight back along -z, and straight up.
  EXPECT_LT(glm::distance(TowerLookRotation({0, 0, -2}) * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)), 1e-5f);
  EXPECT_LT(glm::distance(TowerLookRotation({0, 3, 0}) * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 1e-5f);
  EXPECT_FALSE(WithinAngle(glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0), 0));
  EXPECT_TRUE(WithinAngle(glm::quat(1, 0, 0, 0), glm::quat(0, 0, 1, 0), 181));
}

// The cone test answers as WithinAngle over the look rotation, above all at
// the edge. Directions are built from yaw and pitch offsets off the scan
// direction: the rotations' angle is 2 acos(cos(dyaw / 2) cos(dpitch / 2)),
// so for a pitch offset the yaw offset that lands on the limit is known,
// and the directions go a few float steps to a few thousandths either side.
struct ConeCase {
  const char* name;
  float yaw;    // of the scan direction, degrees
  float pitch;  // of the scan direction, degrees, positive down
  float limit;  // degrees
};

glm::vec3 DirectionAt(float yawDeg, float pitchDeg) {
  const float y = glm::radians(yawDeg), p = glm::radians(pitchDeg);
  return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

class ConeTestEdge : public ::testing::TestWithParam<ConeCase> {};

TEST_P(ConeTestEdge, AnswersAsTheRotationAngleTest) {
  const ConeCase& c = GetParam();
  const glm::quat scan = TowerLookRotation(DirectionAt(c.yaw, c.pitch));
  const ConeTest cone(scan, c.limit);
  const auto agree = [&](glm::vec3 dir) {
    const bool want = WithinAngle(scan, TowerLookRotation(dir), c.limit);
    EXPECT_EQ(cone.Inside(dir), want) << dir.x << " " << dir.y << " " << dir.z;
    return want;
  };
  int inside = 0, outside = 0;
  const float half = glm::radians(c.limit) * 0.5f;
  for (float dPitch : {0.0f, 3.0f, -7.5f, 20.0f, -41.0f}) {
    const float cp = std::cos(glm::radians(dPitch) * 0.5f);
    if (!(std::cos(half) < cp)) continue;  // this pitch alone leaves the cone
    const float dYaw = glm::degrees(2 * std::acos(std::cos(half) / cp));
    for (float side : {-1.0f, 1.0f})
      for (float step : {-1e-2f, -1e-4f, -1e-6f, 0.0f, 1e-6f, 1e-4f, 1e-2f}) {
        const bool in = agree(DirectionAt(c.yaw + side * (dYaw + step), c.pitch + dPitch) * 7.0f);
        (in ? inside : outside)++;
      }
  }
  // Scattered directions, straight up and down, along -z and its near side,
  // and none at all.
  Random::Seed(21);
  for (int i = 0; i < 400; ++i)
    agree({Random::Range(-9.0f, 9.0f), Random::Range(-3.0f, 3.0f), Random::Range(-9.0f, 9.0f)});
  for (glm::vec3 d : {glm::vec3(0, 1, 0), glm::vec3(0, -2, 0), glm::vec3(1e-4f, 5, 0), glm::vec3(0, 0, -3),
                      glm::vec3(1e-3f, 0.2f, -3), glm::vec3(-0.05f, 0, -3), glm::vec3(0)})
    agree(d);
  if (c.limit > 0 && c.limit < 180) {
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ConeTestEdge,
    ::testing::Values(ConeCase{"Flat60", 0, 0, 60}, ConeCase{"Turned30", 137, 0, 30},
                      ConeCase{"Pitched45", -60, 12, 45}, ConeCase{"BackAlongZ", 180, 0, 90},
                      ConeCase{"Narrow", 33, -5, 0.5f}, ConeCase{"Wide", 270, 4, 179.5f},
                      ConeCase{"Half", 90, 0, 180}, ConeCase{"Over", 10, 0, 181},
                      ConeCase{"Zero", 10, 0, 0}, ConeCase{"Negative", 10, 0, -5}),
    [](const ::testing::TestParamInfo<ConeCase>& info) { return std::string(info.param.name); });

// ---- scans in a scene ------------------------------------------------------------------

class TowerScanTest : public test::TowerTest {};

TEST_F(TowerScanTest, AllAroundTakesTheOverlapOrderOnTiesAndSkipsTheDoomedAndDead) {
  UnitCreep* dead = CreepAt({1, 0, 0}, 10);
  dead->HPAttribute.HP = 0;
  UnitCreep* a = CreepAt({2, 0, 0}, 5);
  CreepAt({0, 0, 3}, 5);
  CreepAt({-1, 0, 0}, 9);
  UnitTower* t = Tower([](UnitTower& u) { u.targetPriority = P::Weakest; });
  EXPECT_EQ(t->target.get(), a);

  // Nearest picks the dead one: it yields no target rather than another.
  t->target = nullptr;
  t->SetTargetPriority(P::Nearest);
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), nullptr);
}

// The scans cache a collider's unit in its tag; a unit leaving the object
// (or another joining it) must not leave the cache naming it.
TEST_F(TowerScanTest, TheCachedUnitOfACollidersGoesWithTheUnit) {
  UnitCreep* weak = CreepAt({1, 0, 0}, 3);
  UnitCreep* other = CreepAt({2, 0, 0}, 8);
  UnitTower* t = Tower([](UnitTower& u) { u.targetPriority = P::Weakest; });
  ASSERT_EQ(t->target.get(), weak);
  auto* collider = weak->object().GetComponent<Collider>();
  EXPECT_EQ(collider->tag(), static_cast<void*>(static_cast<Unit*>(weak)));

  weak->object().DestroyComponent(weak);
  engine.RunFrame();
  EXPECT_EQ(collider->tag(), nullptr);
  t->target = nullptr;
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), other) << "a collider without a unit is never the weakest";

  collider->SetTag(&t);
  auto* joined = collider->object().AddComponent<UnitCreep>();
  EXPECT_EQ(collider->tag(), nullptr);
  EXPECT_NE(joined, nullptr);
}

// The scan chooses as it reads the overlap; over a crowd full of ties (five
// creeps on each of twelve spots, a few HP and distances walked among them,
// some dead) it must choose as ChooseTarget does over the same candidates
// in id order, for every priority that compares a figure.
TEST_F(TowerScanTest, TheScansChoiceIsChooseTargetsOverACrowdOfTies) {
  static constexpr glm::vec3 kDirs[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  static constexpr float kHP[] = {0, 4, 7};
  static constexpr float kMoved[] = {0, 2, 6};
  std::vector<UnitCreep*> crowd;
  for (int i = 0; i < 60; ++i)
    crowd.push_back(CreepAt(kDirs[i % 4] * static_cast<float>(1 + (i / 4) % 3), kHP[(i + i / 12) % 3],
                            kMoved[(i * 5 / 3) % 3]));
  std::sort(crowd.begin(), crowd.end(), [](UnitCreep* a, UnitCreep* b) {
    return a->object().GetComponent<Collider>()->id() < b->object().GetComponent<Collider>()->id();
  });
  for (P priority : {P::Nearest, P::Weakest, P::Toughest, P::First}) {
    std::vector<TargetCandidate> candidates;
    for (UnitCreep* c : crowd)
      candidates.push_back({c, glm::length(c->transform().position()), c->GetCurrentHP(), c->distanceMoved, 0});
    const int k = ChooseTarget(candidates, priority);
    ASSERT_GE(k, 0);
    Unit* want = candidates[static_cast<size_t>(k)].hp > 0 ? candidates[static_cast<size_t>(k)].unit : nullptr;
    UnitTower* t = Tower([&](UnitTower& u) { u.targetPriority = priority; });
    EXPECT_EQ(t->target.get(), want) << static_cast<int>(priority);
    engine.Destroy(&t->object());
  }
}

TEST_F(TowerScanTest, FirstChoosesTheCreepFurthestAlong) {
  CreepAt({1, 0, 0}, 10, 0);
  UnitCreep* ahead = CreepAt({3, 0, 0}, 10, 7);
  CreepAt({0, 0, 2}, 10, 4);
  UnitTower* t = Tower([](UnitTower& u) { u.targetPriority = P::First; });
  EXPECT_EQ(t->target.get(), ahead);
}

TEST_F(TowerScanTest, ATargetOnTheRangeEdgeIsKeptAndDroppedJustPastIt) {
  UnitCreep* c = CreepAt({3, 0, 0});
  UnitTower* t = Tower();
  ASSERT_EQ(t->target.get(), c);
  c->transform().SetPosition({5, 0, 0});
  RunSeconds(engine, 0.5);
  EXPECT_EQ(t->target.get(), c);
  c->transform().SetPosition({5.01f, 0, 0});
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), nullptr);
}

TEST_F(TowerScanTest, ATargetIsDroppedWhenItDiesOrLeavesPlay) {
  for (bool deactivate : {false, true}) {
    UnitCreep* c = CreepAt({2, 0, 0});
    UnitTower* t = Tower();
    ASSERT_EQ(t->target.get(), c);
    if (deactivate) c->object().SetActive(false);
    else c->HPAttribute.HP = 0;
    engine.RunFrame();
    EXPECT_EQ(t->target.get(), nullptr) << deactivate;
    engine.Destroy(&t->object());
    engine.Destroy(&c->object());
  }
}

TEST_F(TowerScanTest, NoScanWhileUnbuiltOrStunned) {
  CreepAt({2, 0, 0});
  for (int stunned = 0; stunned < 2; ++stunned) {
    UnitTower* t = Tower([&](UnitTower& u) {
      u.built = stunned;
    });
    t->stunned = stunned;
    t->target = nullptr;
    RunSeconds(engine, 0.2);
    EXPECT_EQ(t->target.get(), nullptr) << stunned;
    t->built = true;
    t->stunned = false;
    engine.RunFrame();
    EXPECT_NE(t->target.get(), nullptr) << stunned;
    engine.Destroy(&t->object());
  }
}

TEST_F(TowerScanTest, AConeChoosesOnlyAmongCreepsInside) {
  // Direction 0 looks along +x; the cone is 30 degrees either side.
  UnitCreep* in1 = CreepAt({3, 0, 0.5f});
  CreepAt({0, 0, 3});
  UnitCreep* in2 = CreepAt({4, 0, -1});
  CreepAt({-3, 0, 0});
  CreepAt({2, 0, 2.5f});
  UnitTower* t = Tower([](UnitTower& u) {
    u.targetingArea = Area::DirectionalCone;
    u.targetPriority = P::Random;
  }, glm::vec3(0), UnitTower::_TowerType::DirectionalAOETower);
  std::set<Unit*> chosen;
  for (int i = 0; i < 60; ++i) {
    t->target = nullptr;
    engine.RunFrame();
    chosen.insert(t->target.get());
  }
  EXPECT_EQ(chosen, (std::set<Unit*>{in1, in2}));

  // A kept target that leaves the cone is dropped.
  t->target = in1;
  in1->transform().SetPosition({0, 0, 3});
  engine.RunFrame();
  EXPECT_NE(t->target.get(), in1);
}

TEST_F(TowerScanTest, StraightLineTakesTheFirstAlongItsLineAndIgnoresPriority) {
  UnitCreep* near = CreepAt({2, 0, 0}, 10);
  UnitCreep* far = CreepAt({4, 0, 0}, 1);
  CreepAt({1, 0, 2}, 1);
  UnitTower* t = Tower([](UnitTower& u) { u.targetingArea = Area::StraightLine; });
  EXPECT_EQ(t->target.get(), near);
  EXPECT_FALSE(t->SetTargetPriority(P::Weakest));
  EXPECT_FALSE(t->SetTargetPriority(1));
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), near);

  near->transform().SetPosition({2, 0, 3});
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), far);
  far->HPAttribute.HP = 0;
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), nullptr);
}

TEST_F(TowerScanTest, AChangedAreaEndsTheOldScanOnItsNextStep) {
  Log::Clear();
  UnitCreep* side = CreepAt({0, 0, 3});
  UnitTower* t = Tower([](UnitTower& u) {
    u.targetingArea = Area::StraightLine;
    u.targetingDirection = 90;
  });
  ASSERT_EQ(t->target.get(), side);
  ASSERT_TRUE(t->SetTargetingArea(Area::DirectionalCone));
  engine.RunFrame();
  int breaks = 0;
  for (const std::string& line : Log::Lines()) breaks += line == "break  DirectionalCone";
  EXPECT_EQ(breaks, 1);

  // The old scan ended there: a straight line still running would write
  // its line again every step.
  RunSeconds(engine, 0.2);
  breaks = 0;
  for (const std::string& line : Log::Lines()) breaks += line == "break  DirectionalCone";
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(t->target.get(), side);
}

TEST_F(TowerScanTest, ReinitialisingLeavesOneScan) {
  // Two scans at once would each pick a creep in the same frame; with
  // Random and the target cleared between frames, one draw per frame is
  // what keeps the stream in step with a lone copy.
  CreepAt({2, 0, 0});
  CreepAt({-2, 0, 0});
  UnitTower* t = Tower([](UnitTower& u) { u.targetPriority = P::Random; });
  t->RestartTypeRoutines();
  t->RestartTypeRoutines();
  engine.RunFrame();
  Random::Seed(11);
  for (int i = 0; i < 5; ++i) {
    t->target = nullptr;
    engine.RunFrame();
  }
  const float after = Random::Value();
  Random::Seed(11);
  for (int i = 0; i < 5; ++i) Random::Range(0, 2);
  EXPECT_EQ(after, Random::Value());
}

// ---- setters ---------------------------------------------------------------------------

struct AreaCase {
  const char* name;
  UnitTower::_TowerType type;
  int area;
  bool accepted;
};

class SetTargetingAreaTest : public test::TowerTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(SetTargetingAreaTest, AcceptsOnlyTargetingTowersAndKnownAreas) {
  const AreaCase& c = GetParam();
  UnitTower* t = Tower({}, glm::vec3(0), c.type);
  EXPECT_EQ(t->SetTargetingArea(c.area), c.accepted);
  EXPECT_EQ(static_cast<int>(t->targetingArea), c.accepted ? c.area : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SetTargetingAreaTest,
    ::testing::Values(AreaCase{"TurretCone", UnitTower::_TowerType::TurretTower, 1, true},
                      AreaCase{"DirectionalLine", UnitTower::_TowerType::DirectionalAOETower, 2, true},
                      AreaCase{"Unchanged", UnitTower::_TowerType::TurretTower, 0, false},
                      AreaCase{"OutOfRange", UnitTower::_TowerType::TurretTower, 3, false},
                      AreaCase{"Negative", UnitTower::_TowerType::TurretTower, -1, false},
                      AreaCase{"AOETower", UnitTower::_TowerType::AOETower, 1, false},
                      AreaCase{"Support", UnitTower::_TowerType::SupportTower, 2, false}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST_F(TowerScanTest, PrioritySwitchMapsFourValuesAndRefusesTheRest) {
  UnitTower* t = Tower();
  const P expected[] = {P::Nearest, P::Weakest, P::Toughest, P::Random};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(t->SetTargetPriority(i)) << i;
    EXPECT_EQ(t->targetPriority, expected[i]) << i;
  }
  EXPECT_FALSE(t->SetTargetPriority(4));
  EXPECT_FALSE(t->SetTargetPriority(-1));
  EXPECT_EQ(t->targetPriority, P::Random);
  EXPECT_TRUE(t->SetTargetPriority(P::First));
  EXPECT_EQ(t->targetPriority, P::First);
}

TEST_F(TowerScanTest, TargetingDirectionTurnsTowerAndTurretAlongTheScan) {
  Object* turret = engine.CreateObject("Turret");
  UnitTower* t = Tower([&](UnitTower& u) {
    u.matchTowerDir2TargetDir = true;
    u.turretObject = turret;
  });
  for (float angle : {0.0f, 90.0f, 135.0f, 300.0f}) {
    t->SetTargetingDirection(angle);
    const glm::vec3 want(std::cos(glm::radians(angle)), 0, std::sin(glm::radians(angle)));
    EXPECT_LT(glm::distance(t->scanDirection, want), 1e-5f) << angle;
    EXPECT_LT(glm::distance(t->transform().forward(), want), 1e-5f) << angle;
    EXPECT_LT(glm::distance(turret->transform().forward(), want), 1e-5f) << angle;
    EXPECT_LT(glm::distance(t->scanQuaternion * glm::vec3(0, 0, 1), want), 1e-5f) << angle;
  }
  EXPECT_EQ(level.indicators.size(), 4u);
}

TEST_F(TowerScanTest, AssignTargetAndFieldOfView) {
  UnitCreep* close = CreepAt({0, 0, 4});
  UnitCreep* away = CreepAt({0, 0, 6});
  UnitTower* t = Tower({}, glm::vec3(0), UnitTower::_TowerType::Block);
  t->AssignTarget(away);
  EXPECT_EQ(t->target.get(), nullptr);
  t->AssignTarget(close);
  EXPECT_EQ(t->target.get(), close);

  // Looking along +z, 30 degrees either side.
  const glm::quat alongZ(1, 0, 0, 0);
  EXPECT_TRUE(t->CheckIfInFOV(close->transform(), alongZ));
  UnitCreep* wide = CreepAt({4, 0, 4});
  EXPECT_FALSE(t->CheckIfInFOV(wide->transform(), alongZ));
  std::vector<Collider*> cols = {wide->GetComponent<Collider>(), away->GetComponent<Collider>(),
                                 close->GetComponent<Collider>()};
  EXPECT_EQ(t->FilterTarget(cols, alongZ), (std::vector<Transform*>{&away->transform(), &close->transform()}));
}

// ---- turret aiming ---------------------------------------------------------------------

TEST_F(TowerScanTest, AYAxisTurretTurnsFlatToItsTargetAndThenSeesIt) {
  Object* turret = engine.CreateObject("Turret");
  turret->transform().SetPosition({0, 1, 0});
  UnitCreep* c = CreepAt({-3, 0, 0});
  UnitTower* t = Tower([&](UnitTower& u) {
    u.animateTurret = UnitTower::_TurretAni::YAxis;
    u.turretObject = turret;
    u.turretRotateSpeed = 6;
    u.aimTolerance = 5;
  });
  ASSERT_EQ(t->target.get(), c);
  EXPECT_FALSE(t->targetInLOS);
  RunSeconds(engine, 2);
  EXPECT_TRUE(t->targetInLOS);
  EXPECT_LT(glm::distance(turret->transform().forward(), glm::vec3(-1, 0, 0)), 0.02f);
}

TEST_F(TowerScanTest, AFullTurretPitchesUpWithDistance) {
  Object* turret = engine.CreateObject("Turret");
  UnitCreep* c = CreepAt({0, 0, 2});
  Tower([&](UnitTower& u) {
    u.animateTurret = UnitTower::_TurretAni::Full;
    u.turretObject = turret;
    u.turretRotateSpeed = 60;  // a full turn each step: slerp is clamped
    u.turretMaxAngle = 20;
    u.turretMaxRange = 4;
  });
  ASSERT_NE(c, nullptr);
  RunSeconds(engine, 0.1);
  // Half the max range: half the max angle, upwards.
  const glm::vec3 f = turret->transform().forward();
  EXPECT_NEAR(glm::degrees(std::asin(f.y)), 10, 0.01);
  EXPECT_NEAR(f.x, 0, 1e-4);
}

TEST_F(TowerScanTest, ASeparatedBarrelTakesTheElevationAndTheLineOfSightFromTheBarrel) {
  Object* turret = engine.CreateObject("Turret");
  Object* barrel = engine.CreateObject("Barrel");
  barrel->transform().SetParent(&turret->transform());
  barrel->transform().SetLocalPosition({0, 1, 0});
  UnitCreep* c = CreepAt({4, 0, 0});
  UnitTower* t = Tower([&](UnitTower& u) {
    u.animateTurret = UnitTower::_TurretAni::Full;
    u.turretRotationModel = UnitTower::_RotationMode::SeparatedBarrel;
    u.turretObject = turret;
    u.barrelObject = barrel;
    u.turretRotateSpeed = 60;
    u.turretMaxAngle = 0;
    u.losMode = UnitTower::_LOSMode::Realistic;
  });
  ASSERT_EQ(t->target.get(), c);
  RunSeconds(engine, 0.1);
  EXPECT_LT(glm::distance(turret->transform().forward(), glm::vec3(1, 0, 0)), 1e-4f);
  // The barrel looks down from its height onto the target point.
  EXPECT_LT(glm::distance(barrel->transform().forward(), glm::normalize(glm::vec3(4, -1, 0))), 1e-3f);
  EXPECT_TRUE(t->targetInLOS);

  // A wall between barrel and target blocks the line of sight.
  Object* wall = engine.CreateObject("Wall");
  wall->transform().SetPosition({2, 0.5f, 0});
  wall->AddComponent<BoxCollider>();
  engine.RunFrame();
  EXPECT_FALSE(t->targetInLOS);
  engine.Destroy(wall);
  engine.RunFrame();
  EXPECT_TRUE(t->targetInLOS);
}

}  // namespace
}  // namespace rd
