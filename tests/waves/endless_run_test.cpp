// The shipped endless level over a long run: thirty generated waves on the
// game's own content, played the way the headless autoplayer plays (the
// spawn button pressed whenever the level is clear for it) at sixteen times
// the speed. Nothing stops the creeps yet, so the level gets life enough to
// outlast them; what it must show is that a long run stays quiet and flat:
// no line in the log, and pools and live objects that stop growing once
// every creep kind has joined (a pool that grew by a wave's worth each wave
// would be a creep that never goes back to its pool).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "level/control/game_control.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

struct Sizes {
  int pooled = 0;  // instances ever created, over every pool
  size_t objects = 0;
};

Sizes Measure(const Engine& engine) {
  Sizes s;
  for (const ObjectPoolManager::Pool& p : ObjectPoolManager::PoolList()) s.pooled += p.GetTotalCount();
  s.objects = engine.objects().size();
  return s;
}

TEST(EndlessRun, ThirtyWavesLeaveTheLogEmptyAndThePoolsFlat) {
  constexpr int kWaves = 30, kEarly = 10;
  // Game seconds; the level at this speed needs well under half of it.
  constexpr double kGiveUp = 3600;
  LevelStatics::ResetAll();
  Log::Clear();
  {
    Engine engine(EngineOptions{REDOUBT_CONTENT_DIR, 1});
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("ExLinearEndlessUI", &error)) << error;
    ASSERT_TRUE(GameControl::gameControl);
    GameControl::gameControl->playerLife = 1000000;
    engine.SetHostSpeed(16);

    int started = 0;
    Sizes early, late;
    Subscription onStart = SpawnManager::onWaveStartSpawnE.Subscribe([&](int) {
      ++started;
      // Taken as the wave starts, before its first creep: the previous
      // waves' creeps are what is out.
      if (started == kEarly) early = Measure(engine);
      if (started == kWaves) late = Measure(engine);
    });
    while (started < kWaves && engine.time().time < kGiveUp) {
      engine.RunFrame();
      if (SpawnManager::IsClearForSpawning()) SpawnManager::Spawn();
    }
    ASSERT_EQ(started, kWaves) << "after " << engine.time().time << " game seconds";
    EXPECT_NE(GameControl::gameState, _GameState::Ended) << "life " << GameControl::GetPlayerLife();

    // The log has no levels; every line but the pool's note that it grew is
    // a complaint (a content error, a refused press, a stopped routine).
    for (const std::string& line : Log::Lines())
      if (line != "spawn new") ADD_FAILURE() << "log: " << line;
    EXPECT_EQ(Log::DroppedLines(), 0u);
    // The generator adds creeps per wave, so the pools may still grow a
    // little; a leak adds a whole wave's worth every wave.
    EXPECT_LE(late.pooled, early.pooled * 3 / 2) << "wave " << kEarly << ": " << early.pooled << ", wave " << kWaves
                                                 << ": " << late.pooled;
    EXPECT_LE(late.objects, early.objects * 3 / 2) << "wave " << kEarly << ": " << early.objects << ", wave "
                                                   << kWaves << ": " << late.objects;
  }
  LevelStatics::ResetAll();
}

}  // namespace
}  // namespace rd
