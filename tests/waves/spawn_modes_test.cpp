// When waves start in each spawn mode, and when the player may start one:
// the timed modes against their intervals, the early start and what it
// announces, the cleared modes one frame after the last creep leaves, and
// the round-based refusals. Played on the scenes of tests/waves/data.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "platform/core/log.h"
#include "waves/spawn_manager.h"
#include "waves/waves_test_support.h"

namespace rd {
namespace {

// Waves start on frame boundaries, so the time checks below state their tolerance in frames.
constexpr double kFrame = 1.0 / 60.0;

class SpawnModesTest : public test::WavesTest {};

std::vector<double> Times(const std::vector<test::Timeline<int>::Entry>& entries) {
  std::vector<double> out;
  for (const auto& e : entries) out.push_back(e.time);
  return out;
}

// Times are compared relative to t0, as the engine clock need not be at zero when the first wave
// starts. A failed ASSERT_EQ leaves this helper but not the calling test; it is there so that the
// loop never reads past the shorter list.
void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want, double t0) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i] - t0, want[i], 1.5 * kFrame) << "wave " << i;
}

TEST_F(SpawnModesTest, TimedWavesStartAtTheSumOfTheIntervalsBeforeThem) {
  SpawnManager& sm = Load("Continuous");
  // The timeline records from its construction on, so it has to exist before Spawn, which
  // announces the first wave at once.
  test::Timeline<int> starts(SpawnManager::onWaveStartSpawnE, engine());
  const double t0 = Now();
  ASSERT_TRUE(SpawnManager::Spawn());
  EXPECT_EQ(GameControl::gameState, _GameState::Started);
  RunUntil([&] { return sm.currentWave == 3; }, 40);
  // The first wave's 10 s and the second's 20 s add up: the third starts at 10 + 20 = 30. If the
  // run above timed out, the missing entry fails the size check here.
  ExpectTimes(Times(starts.entries), {0, 10, 30}, t0);
  // The plain timed mode has no early start, not even while waiting.
  EXPECT_FALSE(SpawnManager::IsClearForSpawning());
  EXPECT_EQ(SpawnManager::GetTimeNextSpawn(), -1);
}

TEST_F(SpawnModesTest, AnEarlyStartAnnouncesTheTimeLeftAndRestartsTheTimer) {
  SpawnManager& sm = Load("SkippableContinuous");
  test::Timeline<int> starts(SpawnManager::onWaveStartSpawnE, engine());
  test::Timeline<float> skipped(SpawnManager::onContinousWaveSkippedE, engine());
  const double t0 = Now();
  ASSERT_TRUE(SpawnManager::Spawn());
  // The clock is a sum of frame lengths and may fall a hair short of 4. The small allowance keeps
  // the run from going one frame further.
  RunUntil([&] { return Now() - t0 >= 4 - 1e-9; }, 5);
  // 4 s of the first wave's 10 s interval have passed, so 6 are left; the skip event must carry
  // the same figure.
  EXPECT_NEAR(SpawnManager::GetTimeNextSpawn(), 6, 1.5 * kFrame);
  ASSERT_TRUE(SpawnManager::IsClearForSpawning());
  ASSERT_TRUE(SpawnManager::Spawn());
  // No frame has run since Spawn, so this also shows that the skip is announced within the call.
  ASSERT_EQ(skipped.entries.size(), 1u);
  EXPECT_NEAR(skipped.entries[0].value, 6, 1.5 * kFrame);
  RunUntil([&] { return sm.currentWave == 3; }, 40);
  // The second wave's 20 s run from the early start.
  ExpectTimes(Times(starts.entries), {0, 4, 24}, t0);
}

TEST_F(SpawnModesTest, TheStartAnnouncementCountsFromTwo) {
  SpawnManager& sm = Load("RoundBased", [](SpawnManager& s) {
    // All five waves are copies of the first, which the scene's own two waves would not give.
    s.waves.resize(5, s.waves[0]);
    for (Wave& w : s.waves) w.waveInterval = 100;  // only the early starts bring them
    s.spawnMode = _SpawnMode::SkippableContinuous;
  });
  test::Timeline<int> starts(SpawnManager::onWaveStartSpawnE, engine());
  for (int i = 0; i < 5; ++i) {
    // An early start is refused while the manager is not clear for spawning, so each round waits
    // for that first. Five seconds is far below the 100 s interval, so the timer cannot bring a
    // wave in the meantime.
    ASSERT_TRUE(RunUntil([] { return SpawnManager::IsClearForSpawning(); }, 5)) << i;
    ASSERT_TRUE(SpawnManager::Spawn());
  }
  std::vector<int> announced;
  for (const auto& e : starts.entries) announced.push_back(e.value);
  // The event carries one more than the number of waves started: the first start makes currentWave
  // 1 and announces 2, the fifth makes it 5 and announces 6.
  EXPECT_EQ(announced, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(sm.currentWave, 5);
  EXPECT_EQ(SpawnManager::GetCurrentWaveID(), 5);
}

// How the last creep of the first wave leaves, in the two cleared modes.
struct LeaveCase {
  const char* name;
  const char* scene;
  // Chooses how the last creep goes, and with it whether the wave may still count as clean.
  bool throughTheEnd;
};

class WaveClearedStartTest : public test::WavesTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(WaveClearedStartTest, TheNextWaveStartsOneFrameAfterTheLastCreepLeaves) {
  const LeaveCase& c = GetParam();
  SpawnManager& sm = Load(c.scene);
  ASSERT_TRUE(SpawnManager::Spawn());
  ASSERT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 5));
  std::vector<UnitCreep*> creeps = Creeps(0);
  ASSERT_EQ(creeps.size(), 2u);
  creeps[0]->Kill();
  // With one of two creeps still alive the next wave must hold back; a few frames give a wrong
  // start time to show.
  Frames(3);
  EXPECT_EQ(sm.currentWave, 1);

  if (c.throughTheEnd) ReachEnd(*creeps[1], 0);
  else creeps[1]->Kill();
  // The clear happens within the death or arrival itself, while the next start waits for the
  // following frame. Checking currentWave before and after that one frame pins down the order.
  EXPECT_TRUE(sm.waves[0].cleared);
  EXPECT_EQ(sm.waves[0].cleanWave, !c.throughTheEnd);
  EXPECT_EQ(sm.currentWave, 1);
  Frames(1);
  EXPECT_EQ(sm.currentWave, 2);
}

// GoogleTest accepts only letters, digits and underscores in these case names, so a new case needs
// a name without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Modes, WaveClearedStartTest,
                         ::testing::Values(LeaveCase{"KilledWaveCleared", "WaveCleared", false},
                                           LeaveCase{"ThroughWaveCleared", "WaveCleared", true},
                                           LeaveCase{"KilledSkippable", "SkippableWaveCleared", false}),
                         [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

TEST_F(SpawnModesTest, AnEarlyStartInTheClearedModeAnnouncesTheCreepsStillAlive) {
  SpawnManager& sm = Load("SkippableWaveCleared");
  test::Timeline<int> skipped(SpawnManager::onWaveClearedSkippedE, engine());
  ASSERT_TRUE(SpawnManager::Spawn());
  // Not before the wave has spawned all its creeps.
  EXPECT_FALSE(SpawnManager::Spawn());
  ASSERT_TRUE(RunUntil([] { return SpawnManager::IsClearForSpawning(); }, 5));
  // One of the wave's two creeps is gone, so the skip event must report the one left.
  Creeps(0)[0]->Kill();
  ASSERT_TRUE(SpawnManager::Spawn());
  ASSERT_EQ(skipped.entries.size(), 1u);
  EXPECT_EQ(skipped.entries[0].value, 1);
  EXPECT_EQ(sm.currentWave, 2);
}

TEST_F(SpawnModesTest, RoundBasedRefusesTheNextWaveUntilTheLastIsCleared) {
  SpawnManager& sm = Load("RoundBased");
  LogCapture log;
  ASSERT_TRUE(SpawnManager::Spawn());
  // The first refusal falls while the wave is still spawning, the second after it has spawned but
  // with its creeps alive. Both log the same line, hence the count of 2.
  EXPECT_FALSE(SpawnManager::Spawn());
  ASSERT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 5));
  EXPECT_FALSE(SpawnManager::Spawn());
  EXPECT_EQ(log.Count("SpawnManager is not ready to spawn next wave"), 2u);
  EXPECT_EQ(sm.currentWave, 1);

  KillAll(0);
  EXPECT_TRUE(sm.waves[0].cleared);
  // The wave's reward is already paid when KillAll returns, with no frame in between.
  EXPECT_EQ(GameControl::GetResourceVal(0), 5);
  ASSERT_TRUE(SpawnManager::IsClearForSpawning());
  ASSERT_TRUE(SpawnManager::Spawn());
  EXPECT_EQ(sm.currentWave, 2);

  // The last wave cleared leaves nothing to start, and the level is won.
  ASSERT_TRUE(RunUntil([&] { return sm.waves[1].spawned; }, 5));
  KillAll(1);
  EXPECT_FALSE(SpawnManager::IsClearForSpawning());
  EXPECT_EQ(GameControl::gameState, _GameState::Ended);
  EXPECT_FALSE(SpawnManager::Spawn());
}

TEST_F(SpawnModesTest, NoWaveStartsOnceTheLevelHasEnded) {
  SpawnManager& sm = Load("Continuous");
  ASSERT_TRUE(SpawnManager::Spawn());
  // The state is set by hand, so the level ends while waves are still due.
  GameControl::gameState = _GameState::Ended;
  // 2400 frames are 40 s, well past the 10 and 30 s at which the second and third waves would have
  // started.
  Frames(60 * 40);
  EXPECT_EQ(sm.currentWave, 1);
  EXPECT_FALSE(SpawnManager::Spawn());
}

TEST_F(SpawnModesTest, EndlessTimedWavesFollowTheSpawnTimePlusTheCooldownAndItsSpread) {
  // One sub-wave of ten creeps a second apart after 2 s: a 12 s wave.
  auto twelveSeconds = [](SpawnManager& s) {
    // With one sub-wave, the 8 extra creeps join one base creep and one from the share-out, which
    // makes ten.
    s.unitCount = 8;
    s.countIncrement = 0;
    s.countDevMod = 0;
    s.subWaveCount = 1;
    s.subWaveCountInc = 0;
    for (UnitParameter& row : s.creepParameter) {
      row.minDelay = row.maxDelay = 2;
      row.minInterval = row.maxInterval = 1;
    }
  };
  // The wait is drawn at random, so several seeds check the bounds on different draws.
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    SpawnManager& sm = Load("Endless", twelveSeconds, seed);
    test::Timeline<int> starts(SpawnManager::onWaveStartSpawnE, engine());
    ASSERT_TRUE(SpawnManager::Spawn());
    ASSERT_EQ(sm.spawnedWaves.size(), 1u);
    // The duration counts an interval for every creep, the last included: 2 + 10 * 1 = 12.
    EXPECT_FLOAT_EQ(sm.spawnedWaves[0].CalculateSpawnDuration(), 12);
    // Less the 12 s of spawning, the bounds leave 7.5 to 22.5 s for the cooldown with its spread.
    EXPECT_GE(sm.waitDuration, 19.5f);
    EXPECT_LE(sm.waitDuration, 34.5f);
    ASSERT_TRUE(RunUntil([&] { return starts.entries.size() == 2; }, 40));
    const double gap = starts.entries[1].time - starts.entries[0].time;
    // The measured gap falls on frame boundaries, so it gets some slack that waitDuration itself
    // does not need.
    EXPECT_GE(gap, 19.5 - kFrame);
    EXPECT_LE(gap, 34.5 + 1.5 * kFrame);
  }
}

TEST_F(SpawnModesTest, EndlessClearedWavesFollowEachOtherAndDropOutOfTheList) {
  SpawnManager& sm = Load("Endless", [](SpawnManager& s) { s.spawnMode = _SpawnMode::WaveCleared; });
  ASSERT_TRUE(SpawnManager::Spawn());
  for (int wave = 0; wave < 3; ++wave) {
    // A cleared wave leaves the list, so the running one is at index 0 whatever its ID; the list
    // may also be empty for a moment, which is why that is tested first.
    ASSERT_TRUE(RunUntil([&] { return !sm.spawnedWaves.empty() && sm.spawnedWaves[0].spawned; }, 60)) << wave;
    ASSERT_EQ(sm.spawnedWaves.size(), 1u);
    EXPECT_EQ(sm.spawnedWaves[0].waveID, wave);
    KillAll(wave);
    EXPECT_TRUE(sm.spawnedWaves.empty());
    Frames(1);
  }
  // Three waves were cleared, and the frame after the third clear has already started the fourth.
  EXPECT_EQ(sm.currentWave, 4);
  EXPECT_EQ(SpawnManager::GetTotalWaveCount(), -1);
}

TEST_F(SpawnModesTest, AnEndlessEarlyStartAfterTheEndIsAcceptedButStartsNothing) {
  SpawnManager& sm = Load("Endless", [](SpawnManager& s) {
    s.spawnMode = _SpawnMode::SkippableContinuous;
    // The line that tells of the ended game is a debug message, so it has to be switched on to be
    // seen below.
    s.showDebugMessage = true;
  });
  ASSERT_TRUE(SpawnManager::Spawn());
  ASSERT_TRUE(RunUntil([] { return SpawnManager::IsClearForSpawning(); }, 60));
  GameControl::gameState = _GameState::Ended;
  LogCapture log;
  // In this mode the return value says that the request was taken, not that a wave began;
  // currentWave staying at 1 is what shows that nothing started.
  EXPECT_TRUE(SpawnManager::Spawn());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"The game is over"});
  EXPECT_EQ(sm.currentWave, 1);
}

TEST_F(SpawnModesTest, DebugLinesFollowAWaveThroughOnlyWhenAskedFor) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    LogCapture log;
    SpawnManager& sm = Load("RoundBased", [debug](SpawnManager& s) {
      s.showDebugMessage = debug;
      // A single wave keeps a second one from adding lines of its own, and clearing it ends the
      // level, so the Spawn below is refused.
      s.waves.resize(1);
    });
    ASSERT_TRUE(SpawnManager::Spawn());
    ASSERT_TRUE(RunUntil([&] { return sm.waves[0].spawned; }, 10));
    KillAll(0);
    EXPECT_FALSE(SpawnManager::Spawn());
    const std::vector<std::string> lines = {"game started", "wave 0 has done spawning", "Wave 0 has been cleared",
                                            "SpawnManager is not ready to spawn next wave"};
    // The refusal is logged with debugging off as well, so the quiet run still has that last line.
    // As the capture began before Load, equality also shows that loading logs nothing.
    EXPECT_EQ(log.lines(), debug ? lines : std::vector<std::string>{lines.back()});
  }
}

}  // namespace
}  // namespace rd
