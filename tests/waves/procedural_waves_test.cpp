// Generated waves: the figures each draw may give (score, creep count,
// sub-wave count, paths, creep rows by wave, the share-out of extra creeps,
// shields and the HP top-up), the creep table that has nothing to offer, and
// what a procedural level sets up before its first frame.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/log.h"
#include "waves/spawn_manager.h"
#include "waves/waves_test_support.h"

namespace rd {
namespace {

// Tests that repeat a random draw use this count for two ends: every draw must respect the bounds,
// and where a test gathers the values it has seen, 300 draws make it practically certain that each
// possible value turns up.
constexpr int kDraws = 300;

int CreepCount(const Wave& w) {
  int n = 0;
  for (const SubWave& s : w.subWaves) n += s.count;
  return n;
}

class ProceduralWavesTest : public test::WavesTest {
 protected:
  // The endless scene after its first frame: the table has Cheap (from wave
  // 0) and Sturdy (from wave 5), one path, one resource kind.
  SpawnManager& Endless(const std::function<void(SpawnManager&)>& setup = {}) { return Load("Endless", setup); }
};

TEST_F(ProceduralWavesTest, TheFirstWaveScoresTwentyToThirtyAndCarriesFiveToEightCreepsBeyondItsBase) {
  SpawnManager& sm = Endless();
  for (int i = 0; i < kDraws; ++i) {
    const Wave w = sm.GenerateWave(0);
    EXPECT_GE(w.scoreGain, 20);
    EXPECT_LE(w.scoreGain, 30);
    // One creep per sub-wave to start with, and one more each in the share-out.
    const int k = static_cast<int>(w.subWaves.size());
    // Taking off two creeps per sub-wave leaves the extra creeps whatever the sub-wave count: 10
    // creeps in two sub-waves give 10 - 4 = 6, and 7 in one give 7 - 2 = 5, the lower bound.
    EXPECT_GE(CreepCount(w) - 2 * k, 5);
    EXPECT_LE(CreepCount(w) - 2 * k, 8);
  }
}

TEST_F(ProceduralWavesTest, TheSubWaveCountGrowsWithTheWaveButNeverReachesTheCap) {
  SpawnManager& sm = Endless([](SpawnManager& s) {
    s.subWaveCount = 1;
    s.subWaveCountInc = 0.75f;
    s.maxSubWaveCount = 4;
  });
  struct Case {
    int wave;
    std::set<size_t> counts;
  };
  // Taken as 1 + 0.75 * wave, the figure is 1, 1.75, 2.5, 3.25, 4 and 8.5, the last held to the
  // cap of 4. The counts expected lie below its whole part, with one as the least, so 3.25 allows
  // 1 or 2 and 4 allows 1 to 3.
  const Case cases[] = {{0, {1}}, {1, {1}}, {2, {1}}, {3, {1, 2}}, {4, {1, 2, 3}}, {10, {1, 2, 3}}};
  for (const Case& c : cases) {
    std::set<size_t> seen;
    for (int i = 0; i < kDraws; ++i) seen.insert(sm.GenerateWave(c.wave).subWaves.size());
    // Comparing the sets fails both on a count that should not occur and on an allowed one that
    // never came up.
    EXPECT_EQ(seen, c.counts) << "wave " << c.wave;
  }
}

TEST_F(ProceduralWavesTest, FewerPathsThanSubWavesGoRoundInOrderAndMoreAreDrawnDistinct) {
  SpawnManager& sm = Endless();
  // The entries may all be the same path, since PathAssignment returns indices into allPath and
  // the test looks at nothing else.
  sm.allPath.assign(3, sm.defaultPath);
  // Sub-wave i takes path i modulo 3 when there are more sub-waves than paths, so no randomness
  // enters and the exact list can be expected.
  EXPECT_EQ(sm.PathAssignment(5), (std::vector<int>{0, 1, 2, 0, 1}));
  sm.allPath.assign(5, sm.defaultPath);
  std::set<int> used;
  for (int i = 0; i < kDraws; ++i) {
    const std::vector<int> p = sm.PathAssignment(3);
    ASSERT_EQ(p.size(), 3u);
    // With five paths for three sub-waves, no path may serve twice in one wave; a set drops
    // duplicates, so its size shows one.
    EXPECT_EQ(std::set<int>(p.begin(), p.end()).size(), 3u);
    for (int x : p) {
      EXPECT_GE(x, 0);
      EXPECT_LT(x, 5);
      used.insert(x);
    }
  }
  // Distinct indices alone would also pass if the first three paths were picked each time. The
  // union over all draws proves that every path can be chosen.
  EXPECT_EQ(used.size(), 5u);
}

TEST_F(ProceduralWavesTest, ARowAppearsFromItsFirstWaveOn) {
  // One sub-wave per wave means a single row is picked per draw, so Sturdy has to win that pick to
  // be counted.
  SpawnManager& sm = Endless([](SpawnManager& s) { s.maxSubWaveCount = 1; });
  // A sub-wave refers to the same template object as its table row, so comparing pointers is
  // enough to tell which row it came from.
  const Object* sturdy = sm.creepParameter[1].unit.get();
  for (int n = 0; n < 9; ++n) {
    int sturdyWaves = 0;
    for (int i = 0; i < 100; ++i) {
      const Wave w = sm.GenerateWave(n);
      if (std::any_of(w.subWaves.begin(), w.subWaves.end(), [&](const SubWave& s) { return s.unit.get() == sturdy; }))
        ++sturdyWaves;
    }
    // Wave 4 must never show Sturdy, while from wave 5 on one appearance in the 100 draws is
    // enough, because Cheap stays in the table and competes for the place.
    if (n < 5) EXPECT_EQ(sturdyWaves, 0) << "wave " << n;
    else EXPECT_GT(sturdyWaves, 0) << "wave " << n;
  }
}

TEST_F(ProceduralWavesTest, ExtraCreepsAreSharedOutInChunksRoundTheSubWaves) {
  // 8 creeps beyond the base, without spread; with two sub-waves b = 10 and
  // chunks of 2 go 3 to the first and 2 to the second.
  SpawnManager& sm = Endless([](SpawnManager& s) {
    s.unitCount = 8;
    s.countIncrement = 0;
    s.countDevMod = 0;
    s.subWaveCount = 3;
    s.subWaveCountInc = 0;
  });
  int twoSubWaves = 0;
  for (int i = 0; i < kDraws; ++i) {
    const Wave w = sm.GenerateWave(1);
    const size_t k = w.subWaves.size();
    // The total is one base creep per sub-wave, the 8 extra ones, and one more per sub-wave: 1 + 8
    // + 1 = 10 for a single sub-wave, 2 + 8 + 2 = 12 for two.
    EXPECT_EQ(CreepCount(w), static_cast<int>(k) + 8 + static_cast<int>(k));
    if (k == 2) {
      ++twoSubWaves;
      // The five chunks of 2 alternate, starting with the first sub-wave: 3 chunks and the base
      // creep make 3 * 2 + 1 = 7, and the other gets 2 * 2 + 1 = 5.
      EXPECT_EQ(w.subWaves[0].count, 7);
      EXPECT_EQ(w.subWaves[1].count, 5);
    }
  }
  // Without a draw of two sub-waves the exact counts above would never have been compared.
  EXPECT_GT(twoSubWaves, 0);
}

TEST_F(ProceduralWavesTest, ShieldsAreSetOnlyForRowsWithAMinimumShield) {
  SpawnManager& sm = Endless();
  for (int i = 0; i < 50; ++i)
    for (const SubWave& s : sm.GenerateWave(2).subWaves) EXPECT_EQ(s.overrideShield, -1);
  // Row 0 is Cheap, the sole row open at wave 2, so every sub-wave drawn below comes from it.
  // GenerateWave reads the table on each call, so the change needs no reload.
  sm.creepParameter[0].minShd = 4;
  for (int i = 0; i < 50; ++i)
    for (const SubWave& s : sm.GenerateWave(2).subWaves) EXPECT_GE(s.overrideShield, 4);
}

TEST_F(ProceduralWavesTest, TheHPTargetTopsUpAllButTheLastSubWave) {
  SpawnManager& sm = Endless([](SpawnManager& s) {
    s.startHPSum = 5000;
    s.HPIncrement = 0;
    s.subWaveCount = 4;
    s.subWaveCountInc = 0;
  });
  const UnitParameter& row = sm.creepParameter[0];
  // The highest HP the row itself can draw at wave 2: its start, two increments and the full
  // deviation. Anything above this must come from the top-up.
  const float rowMax = row.startHP + row.HPIncrement * 2 + row.HPDeviation;
  int toppedUp = 0;
  for (int i = 0; i < kDraws; ++i) {
    const Wave w = sm.GenerateWave(2);
    const float templateHP = 5;  // Creeps/Cheap
    float added = 0;
    for (size_t j = 0; j < w.subWaves.size(); ++j) {
      const SubWave& s = w.subWaves[j];
      if (j + 1 == w.subWaves.size()) {
        EXPECT_LE(s.overrideHP, rowMax) << "the last sub-wave keeps its draw";
      } else if (s.overrideHP > rowMax) {
        ++toppedUp;
        // The override replaces the template HP, so what a sub-wave adds is the difference times
        // its creeps.
        added += (s.overrideHP - templateHP) * static_cast<float>(s.count);
      }
    }
    // The creeps' template HP already counts towards the target. With 10 creeps at 5 HP, 5000 - 50
    // = 4950 is left to add; the extra 1 leaves room for rounding.
    EXPECT_LE(added, 5000 - templateHP * static_cast<float>(CreepCount(w)) + 1);
  }
  EXPECT_GT(toppedUp, 0);
}

TEST_F(ProceduralWavesTest, RewardsFollowTheResourceKindsAndGrowWithTheWave) {
  SpawnManager& sm = Endless([](SpawnManager& s) {
    // The scene has one resource kind, so preparation must cut the second gain and fill the empty
    // deviation list with 0.
    s.rscGain = {4, 99};
    s.rscInc = {2};
    s.rscDev = {};
  });
  EXPECT_EQ(sm.rscGain, (std::vector<float>{4}));
  EXPECT_EQ(sm.rscInc, (std::vector<float>{2}));
  EXPECT_EQ(sm.rscDev, (std::vector<float>{0}));
  // 4 to start with plus 2 for each of three waves gives 10, and a deviation of 0 makes it exact.
  EXPECT_EQ(sm.GenerateWave(3).resourceGain, (std::vector<int>{10}));
}

TEST_F(ProceduralWavesTest, TheLevelPreparesItsTableBeforeTheFirstFrame) {
  SpawnManager& sm = Endless();
  ASSERT_EQ(sm.creepList.size(), 2u);  // the null entry of PrefabListCreep is dropped
  EXPECT_EQ(sm.creepList[0]->object().name(), "Cheap");
  ASSERT_EQ(sm.allPath.size(), 1u);
  EXPECT_EQ(sm.allPath[0].get(), sm.defaultPath.get());
  for (const UnitParameter& row : sm.creepParameter) {
    const int pool = ObjectPoolManager::CheckIfObjectExist(row.unit.get());
    // The value is used as an index into PoolList on the next line, so a negative one has to stop
    // the test first.
    ASSERT_GE(pool, 0);
    EXPECT_EQ(ObjectPoolManager::PoolList()[static_cast<size_t>(pool)].GetTotalCount(), 4);
  }
  EXPECT_TRUE(sm.waves.size() == 1 && sm.spawnedWaves.empty());
}

TEST_F(ProceduralWavesTest, AFiniteProceduralLevelGeneratesItsWavesUpFront) {
  SpawnManager& sm = Load("Endless", [](SpawnManager& s) {
    s.spawnLimit = _SpawnLimit::Finite;
    s.autoGenFiniteWaveCount = 4;
  });
  ASSERT_EQ(sm.waves.size(), 4u);
  for (size_t i = 0; i < sm.waves.size(); ++i) {
    // IDs must match positions, since reports of deaths and clears name their wave by ID.
    EXPECT_EQ(sm.waves[i].waveID, static_cast<int>(i));
    EXPECT_EQ(sm.waves[i].totalUnitCount, CreepCount(sm.waves[i]));
  }
  EXPECT_EQ(SpawnManager::GetTotalWaveCount(), 4);
  // The manager and GameControl each hold a total, and the two have to agree.
  EXPECT_EQ(GameControl::gameControl->totalWaveCount, 4);
}

// At wave 2 no row is eligible: Cheap is disabled and Sturdy opens at wave 5. The generator then
// falls back on Sturdy, the earliest row still enabled, and logs one line about it.
TEST_F(ProceduralWavesTest, AWaveWithNoEligibleRowTakesTheEarliestRow) {
  SpawnManager& sm = Endless([](SpawnManager& s) { s.creepParameter[0].enabled = false; });
  LogCapture log;
  const Wave w = sm.GenerateWave(2);
  ASSERT_EQ(w.subWaves.size(), 1u);
  EXPECT_EQ(w.subWaves[0].unit.get(), sm.creepParameter[1].unit.get());
  EXPECT_GE(w.subWaves[0].count, 1);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(ProceduralWavesTest, ATableWithNoEnabledRowGivesEmptyWavesThatClearAtOnce) {
  // The capture has to exist before Load, because the table is checked and reported while the
  // level is being prepared.
  LogCapture log;
  SpawnManager& sm = Load("EmptyTable");
  ASSERT_EQ(sm.waves.size(), 3u);
  for (const Wave& w : sm.waves) EXPECT_TRUE(w.subWaves.empty());
  EXPECT_EQ(log.Count("data/scenes/EmptyTable.json: SpawnManager creepParameter: expected an enabled row with a "
                      "creep template, found none; generated waves are empty and clear as soon as they start"),
            1u);

  ASSERT_TRUE(SpawnManager::Spawn());
  // One start is enough for the whole level: each empty wave clears at once, and the third clear
  // ends the game within the second allowed.
  ASSERT_TRUE(RunUntil([] { return GameControl::gameState == _GameState::Ended; }, 1));
  EXPECT_EQ(sm.currentWave, 3);
  EXPECT_TRUE(std::all_of(sm.waves.begin(), sm.waves.end(), [](const Wave& w) { return w.cleared; }));
}

}  // namespace
}  // namespace rd
