// How a wave counts its creeps out and when it is cleared: deaths and
// arrivals at the end, looping creeps that count nowhere, splits that add
// live creeps, the wave whose creeps all die while it is still spawning,
// the reward, and what the overrides of a sub-wave do to its creeps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/log.h"
#include "units/creep_spawn_hooks.h"
#include "waves/spawn_manager.h"
#include "waves/waves_test_support.h"

namespace rd {
namespace {

class WaveClearingTest : public test::WavesTest {
 protected:
  // The round-based scene with its first wave of `count` creeps, started and
  // fully spawned.
  SpawnManager& StartOneWave(int count) {
    SpawnManager& sm = Load("RoundBased", [count](SpawnManager& s) { s.waves[0].subWaves[0].count = count; });
    // GoogleTest's fatal assertions work only in functions returning void, so this one uses
    // EXPECT. After a failure here the test goes on with the manager it is given.
    EXPECT_TRUE(SpawnManager::Spawn());
    EXPECT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 10));
    return sm;
  }
};

TEST_F(WaveClearingTest, ACreepThroughTheEndMakesItsWaveUncleanAndCountsOut) {
  SpawnManager& sm = StartOneWave(2);
  test::Timeline<int> cleared(SpawnManager::onWaveClearedE, engine());
  std::vector<UnitCreep*> creeps = Creeps(0);
  ASSERT_EQ(creeps.size(), 2u);
  ReachEnd(*creeps[0], 0);
  EXPECT_FALSE(sm.waves[0].cleanWave);
  // Of two creeps one has gone through the end: it counts as cleared just like a killed one,
  // leaving one active and one remaining. Only the clean flag records the difference.
  EXPECT_EQ(SpawnManager::GetAcitveUnitInWave(0), 1);
  EXPECT_EQ(SpawnManager::GetClearedUnitInWave(0), 1);
  EXPECT_EQ(SpawnManager::GetRemainingUnitInWave(0), 1);
  creeps[1]->Kill();
  ASSERT_EQ(cleared.entries.size(), 1u);
  EXPECT_EQ(cleared.entries[0].value, 0);
  EXPECT_FALSE(SpawnManager::IsCleanWave(0));
}

TEST_F(WaveClearingTest, ALoopingCreepThroughTheEndNeitherSoilsNorCountsItsWave) {
  SpawnManager& sm = StartOneWave(1);
  UnitCreep* creep = Creeps(0).at(0);
  // A looping path reports -1 each lap, and the creep walks on.
  UnitCreep::onScoreE.Raise(-1);
  // Both events carry the wave's ID, and -1 names no wave, so neither the active nor the cleared
  // count may move.
  Unit::onDeadE.Raise(-1);
  EXPECT_TRUE(sm.waves[0].cleanWave);
  EXPECT_EQ(sm.waves[0].activeUnitCount, 1);
  EXPECT_EQ(sm.waves[0].clearedUnitCount, 0);
  creep->Kill();
  // The lap left no mark, so a wave whose creep is killed in the end still counts as clean.
  EXPECT_TRUE(SpawnManager::IsCleanWave(0));
}

TEST_F(WaveClearingTest, ASplitAddsItsChildrenBeforeItsOwnDeathCounts) {
  SpawnManager& sm = StartOneWave(1);
  UnitCreep* parent = Creeps(0).at(0);
  ASSERT_EQ(CreepSpawnHooks::Current(), &sm);
  // The children must be added while the parent still counts: 1 + 3 = 4 active, then 3 after its
  // death. In the other order the count would touch 0 and the wave would clear with the children
  // still to come.
  CreepSpawnHooks::Current()->AddActiveUnit(0, 3);
  EXPECT_EQ(sm.waves[0].activeUnitCount, 4);
  EXPECT_EQ(sm.waves[0].totalUnitCount, 4);
  parent->Kill();
  EXPECT_FALSE(sm.waves[0].cleared);
  EXPECT_EQ(sm.waves[0].activeUnitCount, 3);
  // No child units exist here; raising the event with wave ID 0 stands for their deaths. Two leave
  // one active, and the third clears the wave with 4 creeps counted out.
  for (int i = 0; i < 2; ++i) Unit::onDeadE.Raise(0);
  EXPECT_FALSE(sm.waves[0].cleared);
  Unit::onDeadE.Raise(0);
  EXPECT_TRUE(sm.waves[0].cleared);
  EXPECT_EQ(sm.waves[0].clearedUnitCount, 4);
}

TEST_F(WaveClearingTest, AWaveWhoseCreepsDieAsTheySpawnStillClears) {
  // Two undelayed sub-waves of one creep each: both creeps spawn as the wave
  // starts and die in that same frame, before the wave counts as spawned.
  SpawnManager& sm = Load("WaveCleared", [](SpawnManager& s) {
    s.waves[0].subWaves[0].count = 1;
    // push_back copies the first sub-wave, so both keep its lack of delay and its count of 1.
    s.waves[0].subWaves.push_back(s.waves[0].subWaves[0]);
  });
  test::Timeline<int> cleared(SpawnManager::onWaveClearedE, engine());
  ASSERT_TRUE(SpawnManager::Spawn());
  ASSERT_EQ(Creeps(0).size(), 2u);
  KillAll(0);
  EXPECT_EQ(sm.waves[0].activeUnitCount, 0);
  // No creep is alive, yet the wave must not clear: zero active creeps mean nothing while more
  // could still spawn.
  EXPECT_FALSE(sm.waves[0].spawned);
  EXPECT_FALSE(sm.waves[0].cleared);
  Frames(1);
  // The deaths came too early to clear the wave, and no further death will follow. The clear
  // therefore has to come from the check made when spawning is done, or the level would hang.
  EXPECT_TRUE(sm.waves[0].spawned);
  EXPECT_TRUE(sm.waves[0].cleared);
  ASSERT_EQ(cleared.entries.size(), 1u);
  Frames(1);
  EXPECT_EQ(sm.currentWave, 2);
  Frames(5);
  // The clear is announced once, even though the wave stays empty and spawned on the frames after
  // it.
  EXPECT_EQ(cleared.entries.size(), 1u);
}

TEST_F(WaveClearingTest, DeathsOfAWaveThatIsNotThereAreReportedAndIgnoredOnceTheLevelEnds) {
  SpawnManager& sm = StartOneWave(1);
  LogCapture log;
  // The level has no wave 7, so the report ends in a log line instead of a count.
  Unit::onDeadE.Raise(7);
  EXPECT_TRUE(log.Contains("Error, wave with ID 7 doesnt eixt?"));
  GameControl::gameState = _GameState::Ended;
  Creeps(0).at(0)->Kill();
  // After the end a death changes nothing in its wave: the count stays at 1 and no clear follows.
  EXPECT_EQ(sm.waves[0].activeUnitCount, 1);
  EXPECT_FALSE(sm.waves[0].cleared);
}

TEST_F(WaveClearingTest, ClearingPaysTheWaveRewardOnce) {
  SpawnManager& sm = StartOneWave(2);
  KillAll(0);
  EXPECT_EQ(GameControl::GetResourceVal(0), 5);
  Unit::onDeadE.Raise(0);  // a stray report after the clear
  EXPECT_EQ(GameControl::GetResourceVal(0), 5);
  EXPECT_TRUE(sm.waves[0].cleared);
}

TEST_F(WaveClearingTest, SubWaveOverridesReachEveryCreepItSpawns) {
  SpawnManager& sm = Load("RoundBased", [](SpawnManager& s) {
    SubWave& sw = s.waves[0].subWaves[0];
    sw.overrideMoveSpd = 7;
    // Zero is a genuine override here, and the creeps below must cost no life rather than keep the
    // template's figure.
    sw.overrideLifeCost = 0;
    sw.overrideScoreCost = 4;
    sw.overrideValue = {9};
    // Looping is set on the manager, not on the sub-wave, and must reach the creeps as their own
    // pathLooping.
    s.pathLooing = true;
  });
  ASSERT_TRUE(SpawnManager::Spawn());
  ASSERT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 10));
  std::vector<UnitCreep*> creeps = Creeps(0);
  ASSERT_EQ(creeps.size(), 2u);
  for (UnitCreep* c : creeps) {
    EXPECT_FLOAT_EQ(c->moveSpeed, 7);
    EXPECT_EQ(c->lifeCost, 0);
    EXPECT_EQ(c->scoreCost, 4);
    EXPECT_EQ(c->value, std::vector<int>{9});
    EXPECT_TRUE(c->pathLooping);
    // The sub-wave names no path of its own, so its creeps walk the default one.
    EXPECT_EQ(c->path.get(), sm.defaultPath.get());
  }
  // Unit IDs are handed out in spawning order without gaps, and totalSpawnCount rises with each
  // creep.
  EXPECT_EQ(creeps[0]->unitID + 1, creeps[1]->unitID);
  EXPECT_EQ(sm.totalSpawnCount, 2);
}

TEST_F(WaveClearingTest, UnsetOverridesLeaveTheTemplateFigures) {
  // A value list holding just 0 counts as unset, so the creep must keep the template's value of 1.
  SpawnManager& sm = Load("RoundBased", [](SpawnManager& s) { s.waves[0].subWaves[0].overrideValue = {0}; });
  ASSERT_TRUE(SpawnManager::Spawn());
  UnitCreep* c = Creeps(0).at(0);
  EXPECT_FLOAT_EQ(c->moveSpeed, 2);
  EXPECT_EQ(c->lifeCost, 1);
  EXPECT_EQ(c->value, std::vector<int>{1});
  EXPECT_FALSE(c->pathLooping);
  EXPECT_EQ(sm.waves[0].activeUnitCount, 1);
}

TEST_F(WaveClearingTest, AnIndependentCreepBelongsToNoWave) {
  SpawnManager& sm = StartOneWave(1);
  // The template is fetched early because it is needed again after the manager is destroyed, when
  // sm may no longer be used.
  const Object* cheap = sm.waves[0].subWaves[0].unit.get();
  SpawnManager::SpawnIndependentUnit(cheap, sm.defaultPath.get());
  // A creep spawned on its own carries wave ID -1, so its death finds no wave to count in and wave
  // 0 keeps its one active creep.
  std::vector<UnitCreep*> loose = Creeps(-1);
  ASSERT_EQ(loose.size(), 1u);
  loose[0]->Kill();
  EXPECT_EQ(sm.waves[0].activeUnitCount, 1);

  engine().Destroy(&sm.object());
  Frames(1);
  LogCapture log;
  // The static call must cope without a manager: it logs an error and returns.
  SpawnManager::SpawnIndependentUnit(cheap, nullptr);
  EXPECT_TRUE(log.Contains("error, no instance of SpawnManager is found"));
}

TEST_F(WaveClearingTest, TheFirstFramePoolsEachTemplateForAllTheSubWavesThatUseIt) {
  SpawnManager& sm = Load("RoundBased", [](SpawnManager& s) { s.waves[1].subWaves[0].count = 3; });
  const int pool = ObjectPoolManager::CheckIfObjectExist(sm.waves[0].subWaves[0].unit.get());
  ASSERT_GE(pool, 0);
  // Both waves use the same template, so they share one pool sized for the sum of their counts, 2
  // + 3 = 5, rather than for the larger one.
  EXPECT_EQ(ObjectPoolManager::PoolList()[static_cast<size_t>(pool)].GetTotalCount(), 2 + 3);
  EXPECT_EQ(sm.waves[0].totalUnitCount, 2);
  EXPECT_EQ(sm.waves[1].totalUnitCount, 3);
}

TEST_F(WaveClearingTest, TheCurrentAndNextWaveFollowTheStarts) {
  SpawnManager& sm = Load("RoundBased");
  // Before the first start there is no current wave, and after the last start no next one; both
  // cases give null, so callers have to check.
  EXPECT_EQ(SpawnManager::GetCurrentWave(), nullptr);
  EXPECT_EQ(SpawnManager::GetNextWave(), &sm.waves[0]);
  ASSERT_TRUE(SpawnManager::Spawn());
  EXPECT_EQ(SpawnManager::GetCurrentWave(), &sm.waves[0]);
  EXPECT_EQ(SpawnManager::GetNextWave(), &sm.waves[1]);
  ASSERT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 10));
  KillAll(0);
  ASSERT_TRUE(SpawnManager::Spawn());
  EXPECT_EQ(SpawnManager::GetCurrentWave(), &sm.waves[1]);
  EXPECT_EQ(SpawnManager::GetNextWave(), nullptr);
  // Two waves exist, so 2 lies just past the end and -1 before the start. Queries by wave ID
  // answer 0 for both instead of reading outside the list.
  EXPECT_EQ(SpawnManager::GetTotalUnitInWave(2), 0);
  EXPECT_EQ(SpawnManager::GetScoreOnWave(-1), 0);
}

TEST(SubWaveTest, MatchValueKeepsWhatFitsAndFillsTheRest) {
  struct Case {
    std::vector<int> before;
    int length;
    std::vector<int> after;
  };
  // An empty list is filled with 0, but a list that already has entries is lengthened with -1, so
  // {5} becomes {5, -1, -1}. Shortening keeps the front entries, down to none at length 0.
  const Case cases[] = {
      {{}, 3, {0, 0, 0}},
      {{5}, 3, {5, -1, -1}},
      {{5, 6, 7}, 2, {5, 6}},
      {{5, 6}, 0, {}},
  };
  for (const Case& c : cases) {
    SubWave sw;
    sw.overrideValue = c.before;
    sw.MatchValue(c.length);
    EXPECT_EQ(sw.overrideValue, c.after) << c.before.size() << " -> " << c.length;
  }
}

}  // namespace
}  // namespace rd
