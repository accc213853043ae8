// Walking: how far a step goes, when a point counts as reached, sections and
// chained paths, flyers over platforms, routes that are missing or replaced,
// and the end of the path.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "paths/build_grid.h"
#include "platform/animation/animation.h"
#include "units/creep_test_support.h"

namespace rd {
namespace {

constexpr float kStep = 1.0f / 60;

class CreepWalkTest : public test::CreepTest {};

TEST_F(CreepWalkTest, APointCloserThanReachDistanceIsReachedWithoutMoving) {
  struct Case {
    float distance;
    bool reached;
  };
  const Case cases[] = {{0, true}, {0.1f, true}, {0.149f, true}, {0.151f, false}, {2, false}};
  for (const Case& k : cases) {
    UnitCreep* c = Creep();
    c->currentMoveSpd = 3;
    const glm::vec3 start = c->transform().position();
    EXPECT_EQ(c->MoveToPoint(start + glm::vec3(k.distance, 0, 0)), k.reached) << k.distance;
    const float moved = glm::distance(c->transform().position(), start);
    EXPECT_FLOAT_EQ(moved, k.reached ? 0 : std::min(k.distance, 3 * kStep)) << k.distance;
  }
}

// The slow factor scales the step and the walk clip alike, so feet keep
// pace with the ground.
TEST_F(CreepWalkTest, ASlowScalesDistancePerFrameAndMoveClipSpeed) {
  Object* body = engine.CreateObject("Body");
  body->AddComponent<Animation>()->AddClip("walk", 1, WrapMode::Loop);
  for (float slow : {1.0f, 0.5f, 0.25f}) {
    UnitCreep* c = Creep([&](UnitCreep& u) {
      u.animationBody = body;
      u.animationMove = {"walk"};
      u.moveAnimationModifier = 2;
    });
    c->currentMoveSpd = 3;
    c->slowModifier = slow;
    c->UpdateMoveAnimationSpeed();
    const glm::vec3 start = c->transform().position();
    c->MoveToPoint(start + glm::vec3(0, 0, 10));
    EXPECT_FLOAT_EQ(glm::distance(c->transform().position(), start), 3 * kStep * slow) << slow;
    EXPECT_FLOAT_EQ(body->GetComponent<Animation>()->GetState("walk")->speed, 3 * slow * 2) << slow;
  }
}

TEST_F(CreepWalkTest, WalksEverySectionInOrderAndScoresOnceAtTheEnd) {
  PathTD* p = PointPath({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
  test::EventCounter<int> ends(UnitCreep::onScoreE);
  std::vector<int> seen;
  UnitCreep* c = CreepOn(p);
  ASSERT_TRUE(RunUntil([&] {
    if (seen.empty() || seen.back() != c->wpCounter) seen.push_back(c->wpCounter);
    return c->scored;
  }));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ends.count, 1);
  EXPECT_NEAR(c->GetDistanceMoved(), 8, 0.3f);
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(ends.count, 1);
  EXPECT_FALSE(c->object().activeSelf());
}

// Over a platform a walker follows the platform's route point by point; a
// flyer crosses straight over once it is above the route's first point.
TEST_F(CreepWalkTest, AFlyerOnlyVisitsTheFirstPointOfEachSection) {
  for (bool flying : {false, true}) {
    Object* platform = Waypoint({4, 0, 0}, true);
    PathTD* p = Path({Waypoint({0, 0, 0}), platform, Waypoint({8, 0, 0})});
    const glm::vec3 detour(4, 0, 3);
    p->GetPath()[1].SetSectionPath({{4, 0, 0}, detour, {6, 0, 0}}, 11);
    UnitCreep* c = CreepOn(p, [&](UnitCreep& u) {
      u.flying = flying;
      u.flightHeightOffset = 2;
    });
    float closest = 1e9f;
    ASSERT_TRUE(RunUntil([&] {
      glm::vec3 pos = c->transform().position();
      pos.y = 0;
      closest = std::min(closest, glm::distance(pos, detour));
      return c->scored;
    })) << flying;
    EXPECT_EQ(closest < 0.15f, !flying) << flying;
    c->object().SetActive(false);
  }
}

TEST_F(CreepWalkTest, AFlyerIsRaisedOnSpawnAndWalksAtItsHeight) {
  PathTD* p = PointPath({{0, 0, 0}, {3, 0, 0}});
  UnitCreep* c = CreepOn(p, [](UnitCreep& u) {
    u.flying = true;
    u.flightHeightOffset = 2.5f;
  });
  EXPECT_FLOAT_EQ(c->transform().position().y, 2.5f);
  RunUntil([&] { return c->wpCounter == 2; });
  EXPECT_NEAR(c->transform().position().y, 2.5f, 1e-4f);
}

TEST_F(CreepWalkTest, TheLateralOffsetIsDrawnWithinThePathsSpread) {
  PathTD* p = PointPath({{0, 0, 0}, {10, 0, 0}}, 0.75f);
  bool differs = false;
  glm::vec3 first{0};
  for (int i = 0; i < 20; ++i) {
    UnitCreep* c = CreepOn(p);
    const glm::vec3 o = c->dynamicOffset;
    EXPECT_LE(std::abs(o.x), 0.75f);
    EXPECT_LE(std::abs(o.z), 0.75f);
    EXPECT_EQ(o.y, 0);
    EXPECT_EQ(c->transform().position(), o);
    if (i == 0) first = o;
    differs = differs || o != first;
    c->object().SetActive(false);
  }
  EXPECT_TRUE(differs);
}

// A platform with no route yet (or an empty answer) holds the creep at its
// edge; it must never read a point that is not there.
TEST_F(CreepWalkTest, AnEmptyRouteWaitsOnTheSpotUntilOneArrives) {
  Object* platform = Waypoint({4, 0, 0}, true);
  PathTD* p = Path({Waypoint({0, 0, 0}), platform, Waypoint({8, 0, 0})});
  UnitCreep* c = CreepOn(p);
  ASSERT_TRUE(RunUntil([&] { return c->wpCounter == 1 && c->currentPS; }));
  const glm::vec3 waiting = c->transform().position();
  RunUntil([] { return false; }, 60);
  EXPECT_EQ(c->transform().position(), waiting);
  EXPECT_TRUE(c->subPath.empty());

  p->GetPath()[1].SetSectionPath({{2, 0, 0}, {6, 0, 0}}, 5);
  EXPECT_TRUE(RunUntil([&] { return c->scored; }));
}

TEST_F(CreepWalkTest, ChainedPathsAreFollowedAndAnEmptyCycleEndsTheStep) {
  PathTD* last = PointPath({{5, 0, 0}, {6, 0, 0}});
  PathTD* empty = Path({});
  empty->nextPath = {last};
  UnitCreep* c = CreepOn(empty);
  EXPECT_TRUE(RunUntil([&] { return c->scored; }));
  EXPECT_EQ(c->path.get(), last);

  PathTD* a = Path({});
  PathTD* b = Path({});
  a->nextPath = {b};
  b->nextPath = {a};
  test::EventCounter<int> ends(UnitCreep::onScoreE);
  UnitCreep* looping = CreepOn(a);
  RunUntil([] { return false; }, 10);  // returns: every step gives up after a bounded number of hops
  EXPECT_FALSE(looping->scored);
  EXPECT_EQ(ends.count, 0);
}

// A route replaced under the creep (a tower built into the maze) sends a
// question from one grid cell ahead to where the old route ended; the answer
// replaces the route, and the creep carries on from the furthest of the new
// points near it rather than walking back.
TEST_F(CreepWalkTest, AReplacedRouteIsAskedForFromOneCellAhead) {
  test::HeldRouteFinder finder;
  Object* platform = Waypoint({0, 0, 0}, true);
  PathTD* p = Path({platform, Waypoint({0, 0, 20})});
  p->GetPath()[0].SetSectionPath({{0, 0, 0}, {0, 0, 6}, {0, 0, 12}}, 1);
  UnitCreep* c = CreepOn(p);
  ASSERT_TRUE(RunUntil([&] { return c->subWPCounter == 1 && c->transform().position().z > 2; }));

  p->GetPath()[0].SetSectionPath({{5, 0, 0}}, 2);
  engine.RunFrame();
  ASSERT_EQ(finder.questions.size(), 1u);
  const glm::vec3 pos = c->transform().position();
  EXPECT_NEAR(glm::distance(finder.questions[0].from, pos + c->transform().forward() * BuildGrid::GetGridSize()),
              0, 0.1f);
  EXPECT_EQ(finder.questions[0].to, glm::vec3(0, 0, 12));
  EXPECT_EQ(c->subPath.size(), 3u);  // the old points until the answer comes

  const glm::vec3 here = c->transform().position();
  finder.questions[0].answer({here + glm::vec3(0, 0, -1), here + glm::vec3(1, 0, 0), here + glm::vec3(0, 0, 5)});
  EXPECT_EQ(c->subWPCounter, 1);
  EXPECT_EQ(c->subPath.size(), 3u);
  EXPECT_EQ(c->subPath[2], here + glm::vec3(0, 0, 5));
  // The answer went into the old route's storage at its size and index: the
  // next step heads for the new point, not the one remembered from before.
  engine.RunFrame();
  EXPECT_GT(c->transform().position().x, here.x + 0.01f);
  EXPECT_TRUE(RunUntil([&] { return c->scored; }));
}

TEST_F(CreepWalkTest, ALateAnswerForAnotherSectionIsDropped) {
  test::HeldRouteFinder finder;
  Object* platform = Waypoint({0, 0, 0}, true);
  PathTD* p = Path({platform, Waypoint({0, 0, 8})});
  p->GetPath()[0].SetSectionPath({{0, 0, 0}, {0, 0, 3}}, 1);
  UnitCreep* c = CreepOn(p);
  RunUntil([&] { return c->transform().position().z > 1; });
  p->GetPath()[0].SetSectionPath({{0, 0, 0}, {0, 0, 3}}, 2);
  engine.RunFrame();
  ASSERT_EQ(finder.questions.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return c->wpCounter == 1; }));
  finder.questions[0].answer({{9, 9, 9}});
  EXPECT_NE(c->subPath, (std::vector<glm::vec3>{{9, 9, 9}}));
}

TEST_F(CreepWalkTest, ARouteAnswerContinuesFromTheFurthestNearbyPoint) {
  struct Case {
    const char* name;
    std::vector<float> along;  // distance of each point ahead of the creep; grid 1.5
    int counter;
  };
  const Case cases[] = {
      {"next of a near pair", {0.5f, 1.0f, 3.0f}, 1},
      {"only the middle is near", {3.0f, 0.5f, 4.0f}, 1},
      {"all near", {0.5f, 1.0f, 1.2f}, 2},
      {"none near", {3.0f, 4.0f}, 0},
      {"a near point past a far one", {0.2f, 3.0f, 1.4f}, 2},
      {"empty answer", {}, 0},
  };
  for (const Case& k : cases) {
    UnitCreep* c = Creep();
    std::vector<glm::vec3> route;
    for (float z : k.along) route.emplace_back(0, 0, z);
    c->OnRouteFound(route);
    EXPECT_EQ(c->subWPCounter, k.counter) << k.name;
    EXPECT_EQ(c->subPath, route) << k.name;
  }
}

TEST_F(CreepWalkTest, AnEmptyAnswerLeavesTheCreepStanding) {
  Object* platform = Waypoint({0, 0, 0}, true);
  PathTD* p = Path({platform, Waypoint({0, 0, 8})});
  p->GetPath()[0].SetSectionPath({{0, 0, 0}, {0, 0, 3}}, 1);
  UnitCreep* c = CreepOn(p);
  RunUntil([&] { return c->transform().position().z > 1; });
  c->OnRouteFound({});
  const glm::vec3 standing = c->transform().position();
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(c->transform().position(), standing);
}

// A looping path costs life on every lap and keeps the creep in play.
TEST_F(CreepWalkTest, ALoopingPathCostsLifeEveryLap) {
  PathTD* p = PointPath({{0, 0, 0}, {2, 0, 0}});
  std::vector<int> lives, ends, scores;
  Subscription a = UnitCreep::onScoreDeductLifeE.Subscribe([&](int v) { lives.push_back(v); });
  Subscription b = UnitCreep::onScoreE.Subscribe([&](int v) { ends.push_back(v); });
  Subscription d = UnitCreep::onPlayerScoreE.Subscribe([&](int v) { scores.push_back(v); });
  UnitCreep* c = CreepOn(p, [](UnitCreep& u) {
    u.pathLooping = true;
    u.lifeCost = 2;
    u.scoreCost = 1;
  });
  ASSERT_TRUE(RunUntil([&] { return ends.size() == 3; }));
  EXPECT_EQ(lives, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(ends, (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(scores, (std::vector<int>{-1, -1, -1}));
  EXPECT_FALSE(c->scored);
  EXPECT_TRUE(c->object().activeSelf());
  // Three laps of 2 world units; the warps back are not walking.
  EXPECT_LT(c->GetDistanceMoved(), 7);
}

TEST_F(CreepWalkTest, WaypointModeWalksThePointListAndScores) {
  UnitCreep* c = Creep();
  c->Init(nullptr, 0, 6);
  c->wpMode = true;
  c->wp = {{1, 0, 0}, {1, 0, 1}};
  std::vector<int> ends;
  Subscription s = UnitCreep::onScoreE.Subscribe([&](int v) { ends.push_back(v); });
  ASSERT_TRUE(RunUntil([&] { return c->scored; }));
  EXPECT_EQ(ends, std::vector<int>{6});
  EXPECT_NEAR(c->transform().position().z, 1, 0.15f);
}

TEST_F(CreepWalkTest, AStunnedCreepStandsStill) {
  PathTD* p = PointPath({{0, 0, 0}, {10, 0, 0}});
  UnitCreep* c = CreepOn(p);
  RunUntil([] { return false; }, 10);
  c->ApplyStun(0.5f);
  const glm::vec3 at = c->transform().position();
  RunUntil([] { return false; }, 20);
  EXPECT_EQ(c->transform().position(), at);
  RunUntil([] { return false; }, 30);
  EXPECT_GT(c->transform().position().x, at.x);
}

}  // namespace
}  // namespace rd

namespace rd {
namespace {

// Creeps with drawn offsets, a split and a looping path, run twice from the
// same seed: the same state to the bit.
uint64_t HashOfACreepRun() {
  LevelStatics::ResetAll();
  Engine engine{EngineOptions{}};
  Random::Seed(3);
  ObjectPoolManager::Init();
  Object* path = engine.CreateObject("Path");
  path->SetActive(false);
  auto* p = path->AddComponent<PathTD>();
  p->waypoints.clear();
  for (glm::vec3 at : {glm::vec3(0), glm::vec3(5, 0, 0), glm::vec3(5, 0, 5)}) {
    Object* w = engine.CreateObject("Point");
    w->transform().SetPosition(at);
    p->waypoints.emplace_back(w);
  }
  p->dynamicWP = 0.5f;
  path->SetActive(true);
  engine.RunFrame();
  Object child("Child");
  child.AddComponent<UnitCreep>();
  Object tmpl("Creep");
  auto* proto = tmpl.AddComponent<UnitCreep>();
  proto->pathLooping = true;
  proto->spawnUponDestroyed = &child;
  proto->spawnNumber = 2;
  for (int i = 0; i < 4; ++i) {
    Object* o = ObjectPoolManager::Spawn(&tmpl);
    o->GetComponent<UnitCreep>()->Init(p, i, 0);
    for (int f = 0; f < 20; ++f) engine.RunFrame();
  }
  for (int f = 0; f < 60; ++f) engine.RunFrame();
  for (const Ref<Object>& r : ObjectPoolManager::GetList(&tmpl))
    if (r && r->activeSelf()) r->GetComponent<UnitCreep>()->Kill();
  for (int f = 0; f < 120; ++f) engine.RunFrame();
  const uint64_t hash = engine.StateHash();
  ObjectPoolManager::ClearAll();
  LevelStatics::ResetAll();
  return hash;
}

TEST(CreepDeterminismTest, TheSameRunGivesTheSameState) { EXPECT_EQ(HashOfACreepRun(), HashOfACreepRun()); }

}  // namespace
}  // namespace rd
