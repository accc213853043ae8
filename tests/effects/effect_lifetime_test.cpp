/*
 * Checks when spawned effects switch themselves off, by running a headless engine frame by frame
 * and reading whether the object is still active. Expected lengths are counted in frames of 1/60
 * s, so most tests look one frame before the deadline and again on it. Some objects come from a
 * pool, where ending must also hand the instance back for the next spawn. The pool is reached
 * through static calls while the engine belongs to the fixture, so the fixture sets the pool up
 * anew for each test.
 */
#include <string>

#include <gtest/gtest.h>

#include "effects/particle_control.h"
#include "effects/self_deactivator.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/render/particle_emitter.h"

namespace rd {
namespace {

// Effects are dormant templates spawned through the pool, as the creep and
// tower code spawn them; a loose object stands for one placed in a scene.
class EffectLifetimeTest : public ::testing::Test {
 protected:
  EffectLifetimeTest() {
    ObjectPoolManager::SetCumulativeFlag(true);
    ObjectPoolManager::Init();
  }

  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // The lookup gives an index into the pool list, negative when the prefab has no pool. Zero
  // therefore means either no pool or no instance waiting in it.
  size_t Spares(const Object& prefab) {
    int id = ObjectPoolManager::CheckIfObjectExist(&prefab);
    return id < 0 ? 0 : ObjectPoolManager::PoolList().at(static_cast<size_t>(id)).GetAvailableCount();
  }

  Engine engine{EngineOptions{}};
};

TEST_F(EffectLifetimeTest, SelfDeactivatorEndsAfterItsDurationInGameSeconds) {
  // Frames at 1/60 s each: the game seconds times 60, over the time scale.
  struct Case {
    float duration;
    float timeScale;
    int frames;
  };
  for (Case c : {Case{1, 1, 60}, Case{0.5f, 1, 30}, Case{2, 2, 60}, Case{1.5f, 0.5f, 180}}) {
    SCOPED_TRACE(std::to_string(c.duration) + "s at x" + std::to_string(c.timeScale));
    engine.SetTimeScale(c.timeScale);
    engine.RunFrame();  // the scale takes effect from the next frame
    Object* o = engine.CreateObject("Puff");
    // Held inactive while the component is added and its duration set, so the effect's life begins
    // with the case's value and not the default.
    o->SetActive(false);
    o->AddComponent<SelfDeactivator>()->duration = c.duration;
    o->SetActive(true);
    RunFrames(c.frames - 1);
    EXPECT_TRUE(o->activeSelf());
    engine.RunFrame();
    EXPECT_FALSE(o->activeSelf());
  }
}

TEST_F(EffectLifetimeTest, PauseHoldsTheTimerAndResumingFinishesIt) {
  Object* o = engine.CreateObject("Puff");
  o->AddComponent<SelfDeactivator>();  // default: one game second
  RunFrames(30);
  engine.SetTimeScale(0);
  RunFrames(600);
  EXPECT_TRUE(o->activeSelf());
  engine.SetTimeScale(1);
  // 30 frames before the pause and 29 after make 59 of the 60 needed. If a scale change shows a
  // frame late, the extra frame at the pause and the lost one at the resume cancel out.
  RunFrames(29);
  EXPECT_TRUE(o->activeSelf());
  RunFrames(2);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(EffectLifetimeTest, APooledEffectGoesBackToItsPoolAndARespawnWaitsTheFullTime) {
  Object prefab("Puff");
  prefab.AddComponent<SelfDeactivator>()->duration = 1;
  ObjectPoolManager::New(&prefab, 1);

  Object* first = ObjectPoolManager::Spawn(&prefab);
  RunFrames(40);
  // Returned early by its spawner; the old wait must not end the next life.
  ObjectPoolManager::Unspawn(first);
  Object* again = ObjectPoolManager::Spawn(&prefab);
  ASSERT_EQ(again, first);
  // 40 frames of each life add up to 80, so a timer left over from the first would have fired 20
  // frames into the second.
  RunFrames(40);
  EXPECT_TRUE(again->activeSelf()) << "the first life's timer ended the second";
  RunFrames(20);
  EXPECT_FALSE(again->activeSelf());
  EXPECT_EQ(Spares(prefab), 1u);
}

TEST_F(EffectLifetimeTest, ParticleControlMeasuresItsEmitterOnCreation) {
  Object prefab("Burst");
  auto* emitter = prefab.AddComponent<ParticleEmitter>();
  emitter->loop = false;
  emitter->duration = 0.25f;
  // 0.25 s of emitting plus 0.5 s for the last particle gives 0.75 s, which is 45 frames.
  emitter->startLifetime = 0.5f;
  prefab.AddComponent<ParticleControl>();
  ObjectPoolManager::New(&prefab, 1);

  Object* o = ObjectPoolManager::Spawn(&prefab);
  auto* control = o->GetComponent<ParticleControl>();
  EXPECT_EQ(control->pSystem.get(), o->GetComponent<ParticleEmitter>());
  EXPECT_FLOAT_EQ(control->duration, 0.75f);
  EXPECT_FALSE(control->looping);
  // Retuning the live emitter later does not change the effect's length.
  o->GetComponent<ParticleEmitter>()->startLifetime = 5;
  RunFrames(44);
  EXPECT_TRUE(o->activeSelf());
  RunFrames(1);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(Spares(prefab), 1u);

  // The second life waits the measured time again, from its own spawn.
  Object* again = ObjectPoolManager::Spawn(&prefab);
  ASSERT_EQ(again, o);
  // The live emitter now adds up to 5.25 s, so measuring again at this spawn would leave the
  // effect active past frame 45.
  RunFrames(44);
  EXPECT_TRUE(again->activeSelf());
  RunFrames(1);
  EXPECT_FALSE(again->activeSelf());
}

TEST_F(EffectLifetimeTest, ParticleControlLeavesLoopingEffectsToTheirSpawner) {
  Object* o = engine.CreateObject("Aura");
  o->SetActive(false);
  auto* emitter = o->AddComponent<ParticleEmitter>();
  emitter->loop = true;
  emitter->duration = 0.2f;
  emitter->startLifetime = 0.2f;
  auto* control = o->AddComponent<ParticleControl>();
  o->SetActive(true);
  EXPECT_TRUE(control->looping);
  // Emitting time plus lifetime is 0.4 s, or 24 frames; 300 frames would show an end wrongly timed
  // from them.
  RunFrames(300);
  EXPECT_TRUE(o->activeSelf());
}

TEST_F(EffectLifetimeTest, ParticleControlCanWatchAnEmitterOnAChild) {
  Object* o = engine.CreateObject("Impact");
  o->SetActive(false);
  Object* sparks = engine.CreateObject("Sparks");
  sparks->transform().SetParent(&o->transform());
  auto* emitter = sparks->AddComponent<ParticleEmitter>();
  emitter->loop = false;
  emitter->duration = 0.5f;
  emitter->startLifetime = 0.5f;
  // Set before activation, and the parent carries no emitter of its own, so the 1.0 s below can
  // come only from the child's 0.5 + 0.5.
  o->AddComponent<ParticleControl>()->pSystem = emitter;
  o->SetActive(true);
  EXPECT_FLOAT_EQ(o->GetComponent<ParticleControl>()->duration, 1.0f);
  RunFrames(60);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(EffectLifetimeTest, ContentNamesBothBehavioursAndTheirFields) {
  struct Case {
    const char* type;
    const char* field;
  };
  for (Case c : {Case{"SelfDeactivator", "duration"}, Case{"ParticleControl", "pSystem"},
                 Case{"ParticleControl", "duration"}, Case{"ParticleControl", "looping"}}) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    // The lookup is by string, so renaming a registered type or field fails here even though the
    // C++ still compiles.
    const TypeInfo* type = TypeRegistry::Find(c.type);
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->Find(c.field), nullptr);
  }
}

}  // namespace
}  // namespace rd
