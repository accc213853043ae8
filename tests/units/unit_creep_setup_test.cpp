// What a creep sets up for itself: its collider, its layer, the effect pools,
// the length of its reward lists, the speed of its walk clip at spawn, the
// score clip's length against its sound, the warp back to the start, and what
// a split tells the spawn manager.
#include <vector>

#include <gtest/gtest.h>

#include "level/services/layer_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "units/creep_spawn_hooks.h"
#include "units/creep_test_support.h"

namespace rd {
namespace {

// The tests hand the Creep helper a callback that sets fields on the new unit, then call one
// method, or none, and read the result straight from public fields, components or pools. No test
// here runs a frame, so whatever is checked must already hold when the creation or the call
// returns. Speed modifiers and object pools are static state outside the fixture's engine, and the
// spawn hooks are installed globally for as long as a RecordingHooks object lives.
class CreepSetupTest : public test::CreepTest {};

TEST_F(CreepSetupTest, ACreepWithoutColliderGetsASmallSphere) {
  UnitCreep* bare = Creep();
  auto* sphere = bare->object().GetComponent<SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->radius, 0.25f);
  EXPECT_EQ(sphere->center, glm::vec3(0));

  Object* o = engine.CreateObject("Boxed");
  // The object stays inactive until the box and the creep are both on it, so the creep's own setup
  // finds a collider and adds no sphere. Counting the base type then gives 1; an added sphere
  // would make it 2.
  o->SetActive(false);
  o->AddComponent<BoxCollider>();
  o->AddComponent<UnitCreep>();
  o->SetActive(true);
  EXPECT_EQ(o->GetComponents<Collider>().size(), 1u);
}

TEST_F(CreepSetupTest, ACreepTakesItsLayerBeforeItsFirstFrame) {
  for (bool flying : {false, true}) {
    UnitCreep* c = Creep([&](UnitCreep& u) { u.flying = flying; });
    EXPECT_EQ(c->object().layer(), flying ? LayerManager::LayerCreepF() : LayerManager::LayerCreep()) << flying;
  }
}

TEST_F(CreepSetupTest, EffectPoolsHoldFiveWithoutGrowingPerCreep) {
  Object spawnFx("SpawnFx");
  Object deadFx("DeadFx");
  // Three creeps name the same two templates. Each pool must still total 5; five more per creep
  // would give 15.
  for (int i = 0; i < 3; ++i) Creep([&](UnitCreep& u) {
      u.spawnEffect = &spawnFx;
      u.deadEffect = &deadFx;
    });
  for (const Object* fx : {&spawnFx, &deadFx}) {
    const int id = ObjectPoolManager::CheckIfObjectExist(fx);
    // A negative id means there is no pool, and the assert stops the test before the id is used as
    // an index.
    ASSERT_GE(id, 0) << fx->name();
    EXPECT_EQ(ObjectPoolManager::PoolList()[static_cast<size_t>(id)].GetTotalCount(), 5) << fx->name();
  }
}

TEST_F(CreepSetupTest, RewardListsTakeTheResourceCount) {
  struct Case {
    const char* name;
    std::vector<int> value, lo, hi;
    int count;
    std::vector<int> wantValue, wantLo, wantHi;
  };
  // Each list is fitted to the count by itself, cutting the tail or padding with zeros. In the
  // last case the count is 2, so {4, 5} stays, {1} becomes {1, 0} and {2, 3, 4} becomes {2, 3}.
  const Case cases[] = {
      {"padded", {4}, {1}, {2}, 3, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}},
      {"cut", {4, 5, 6}, {1, 2, 3}, {2, 3}, 2, {4, 5}, {1, 2}, {2, 3}},
      {"same length", {4, 5}, {1}, {2, 3, 4}, 2, {4, 5}, {1, 0}, {2, 3}},
  };
  for (const Case& k : cases) {
    UnitCreep* c = Creep();
    c->value = k.value;
    c->valueMin = k.lo;
    c->valueMax = k.hi;
    c->InitValue(k.count);
    EXPECT_EQ(c->value, k.wantValue) << k.name;
    EXPECT_EQ(c->valueMin, k.wantLo) << k.name;
    EXPECT_EQ(c->valueMax, k.wantHi) << k.name;
  }
}

TEST_F(CreepSetupTest, TheWalkClipStartsAtTheCreepsSpeed) {
  GlobalStatsModifier::CreepMoveSpd = 2;
  Object* body = engine.CreateObject("Body");
  body->AddComponent<Animation>()->AddClip("walk", 1);
  UnitCreep* c = Creep([&](UnitCreep& u) {
    u.animationBody = body;
    u.animationMove = {"walk"};
    u.moveSpeed = 1.5f;
    u.moveAnimationModifier = 0.5f;
  });
  c->Init(nullptr, 0, 0);
  EXPECT_FLOAT_EQ(body->GetComponent<Animation>()->GetState("walk")->speed, 1.5f * 2 * 0.5f);
  // The modifier is static, so it is put back to 1 by hand. The check above is an EXPECT, so a
  // mismatch there still reaches this line.
  GlobalStatsModifier::CreepMoveSpd = 1;
}

// The unspawn waits for the longer of the score clip and the score sound.
TEST_F(CreepSetupTest, TheScoreLastsAsLongAsItsClipOrSound) {
  struct Case {
    float clip;
    double sound;  // 0: no sound
    float want;
  };
  const Case cases[] = {{0.5f, 0, 0.5f}, {0.5f, 2, 2}, {1.5f, 1, 1.5f}};
  // Process lifetime: the audio sources keep pointing at the clips they
  // played until the engine goes, after this body.
  static AudioClip sounds[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Object* body = engine.CreateObject("Body");
    body->AddComponent<Animation>()->AddClip("cheer", k.clip);
    AudioClip& sound = sounds[i];
    sound.length = k.sound;
    UnitCreep* c = Creep([&](UnitCreep& u) {
      u.animationBody = body;
      u.animationScore = {"cheer"};
      // Without a sound the field is left unset, and the clip's length alone decides the wait.
      if (k.sound > 0) u.audioScore = &sound;
    });
    EXPECT_FLOAT_EQ(c->PlayScore(), k.want) << k.clip << " " << k.sound;
  }
}

TEST_F(CreepSetupTest, WarpingBackOnAPointListFacesTheSecondPoint) {
  UnitCreep* c = Creep([](UnitCreep& u) {
    u.flying = true;
    u.flightHeightOffset = 1;
  });
  c->Init(nullptr, 0, 0);
  c->wpMode = true;
  c->wp = {{2, 0, 2}, {2, 0, 8}};
  c->dynamicOffset = glm::vec3(0.5f, 0, 0);
  c->wpCounter = 2;
  c->WarpBackToSpawnPoint();
  // First point (2, 0, 2) plus offset (0.5, 0, 0) plus flight height 1 gives (2.5, 1, 2).
  EXPECT_EQ(c->transform().position(), glm::vec3(2.5f, 1, 2));
  // The facing runs along the line between the two points, +z. Aiming from the offset position at
  // the bare second point would tilt it by half a unit over six and miss the tolerance.
  EXPECT_NEAR(glm::dot(c->transform().forward(), glm::vec3(0, 0, 1)), 1, 1e-5f);
  EXPECT_EQ(c->wpCounter, 0);
}

// Stands in for the spawn manager from construction to destruction, so it must exist before the
// creep is killed. IDs start at 100 to be told apart from the 0 given to the parent.
class RecordingHooks final : public CreepSpawnHooks {
 public:
  RecordingHooks() { Install(this); }
  ~RecordingHooks() override { Uninstall(this); }
  void AddActiveUnit(int waveID, int num) override { added.push_back({waveID, num}); }
  int NewUnitID() override { return next++; }
  std::vector<std::pair<int, int>> added;
  int next = 100;
};

TEST_F(CreepSetupTest, ASplitCountsItsChildrenWithTheSpawnManager) {
  RecordingHooks hooks;
  Object child("Child");
  child.AddComponent<UnitCreep>()->valueMin = {0};
  UnitCreep* c = Creep([&](UnitCreep& u) {
    u.spawnUponDestroyed = &child;
    u.spawnNumber = 2;
  });
  c->Init(nullptr, 0, 9);
  c->Kill();
  // One call reports both children under the parent's wave 9, rather than one call per child.
  EXPECT_EQ(hooks.added, (std::vector<std::pair<int, int>>{{9, 2}}));
  std::vector<int> ids;
  // The pool's list can hold empty references and inactive spares, so only active objects count as
  // children.
  for (const Ref<Object>& r : ObjectPoolManager::GetList(&child))
    if (r && r->activeSelf()) ids.push_back(r->GetComponent<UnitCreep>()->unitID);
  EXPECT_EQ(ids, (std::vector<int>{100, 101}));
}

}  // namespace
}  // namespace rd
