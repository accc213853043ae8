// Test-only helpers for the wave suites: an engine on the small content
// folder tests/waves/data (a two-point path, cheap creep templates, one
// scene per spawn mode and an endless one), a way to edit the scene's spawn
// manager before its first frame, frame stepping by game time, and the two
// ways a creep leaves its wave (killed, or through at the end) as the creep
// itself would report them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd::test {

inline std::filesystem::path WavesData() { return std::filesystem::path(REDOUBT_SOURCE_DIR) / "tests/waves/data"; }

// Records every raise of an event with the game time it came at.
template <typename T>
class Timeline {
 public:
  struct Entry {
    T value;
    double time;
  };
  Timeline(Event<T>& e, const Engine& engine)
      : sub_(e.Subscribe([this, &engine](T v) { entries.push_back({v, engine.time().time}); })) {}
  std::vector<Entry> entries;

 private:
  Subscription sub_;
};

class WavesTest : public ::testing::Test {
 protected:
  WavesTest() {
    LevelStatics::ResetAll();
    engine_ = std::make_unique<Engine>(EngineOptions{WavesData(), seed_});
  }
  ~WavesTest() override {
    engine_.reset();
    LevelStatics::ResetAll();
  }

  Engine& engine() { return *engine_; }

  // Loads a scene of the test content; `setup` edits the spawn manager
  // before its first frame, as the scene file would. Runs that first frame.
  SpawnManager& Load(const std::string& scene, const std::function<void(SpawnManager&)>& setup = {},
                     uint64_t seed = 1) {
    if (seed != seed_) {
      seed_ = seed;
      engine_.reset();
      LevelStatics::ResetAll();
      engine_ = std::make_unique<Engine>(EngineOptions{WavesData(), seed_});
    }
    std::string error;
    EXPECT_TRUE(engine_->LoadSceneNow(scene, &error)) << error;
    SpawnManager* sm = SpawnManager::spawnManager.get();
    EXPECT_NE(sm, nullptr);
    if (setup) setup(*sm);
    engine_->RunFrame();
    return *sm;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->RunFrame();
  }
  // Steps until `done` holds or `seconds` of game time have gone; whether it held.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const double end = Now() + seconds;
    while (!done()) {
      if (Now() > end) return false;
      engine_->RunFrame();
    }
    return true;
  }
  double Now() const { return engine_->time().time; }

  // The wave's creeps in play, in creation order.
  std::vector<UnitCreep*> Creeps(int waveID) const {
    std::vector<UnitCreep*> out;
    for (UnitCreep* c : engine_->FindComponents<UnitCreep>())
      if (c->waveID == waveID && !c->IsDead() && !c->scored) out.push_back(c);
    return out;
  }
  // Kills them through the unit core, which announces each death.
  void KillAll(int waveID) {
    for (UnitCreep* c : Creeps(waveID)) c->Kill();
  }
  // Through at the end of its path: the creep announces it (-1 when its path
  // loops) and goes back to its pool.
  static void ReachEnd(UnitCreep& c, int reportedWaveID) {
    c.scored = true;
    UnitCreep::onScoreE.Raise(reportedWaveID);
    ObjectPoolManager::Unspawn(&c.object());
  }

 private:
  uint64_t seed_ = 1;
  std::unique_ptr<Engine> engine_;
};

}  // namespace rd::test
