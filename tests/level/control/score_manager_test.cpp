/*
 * Checks the score keeper by raising the static events of the spawn manager, creeps and game
 * control by hand and reading the points that result. The fixture's Level builds a small level and
 * runs its first frame; a test then raises an event, either directly or through ClearWave, and
 * compares scores. Score, display and events are process statics shared by the tests, so they are
 * reset around each test and again when a test builds a second level. Wave points need one more
 * frame after their event, while kills, skipped waves and the game-over bonus count at once.
 */
#include "level/control/score_manager.h"

#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "level/level_test_support.h"
#include "platform/core/engine.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

// A wave's points are its gain, plus the bonus for a boss, times one more than the combo after it
// has grown. With gain 100 and combo going from 1 to 2 that is 100 x 3 = 300. A wave that is not
// clean sets the combo to 0 first, so its factor is 1.
class ScoreTest : public ::testing::Test {
 protected:
  ScoreTest() { test::ResetLevelStatics(); }
  ~ScoreTest() override { test::ResetLevelStatics(); }

  // A level with a controller, a spawn manager holding `waves` and a score
  // keeper, past its first frame; the previous one goes first.
  ScoreManager* Level(std::vector<Wave> waves, _SpawnLimit limit = _SpawnLimit::Finite,
                      const std::function<void(ScoreManager&)>& setup = {}) {
    // gc is null until the first call, so only a repeated call tears down. The frame between
    // Destroy and the reset lets the old objects go before the statics are cleared for the new
    // level.
    if (gc) {
      for (Object* o : engine.Roots()) engine.Destroy(o);
      engine.RunFrame();
      test::ResetLevelStatics();
    }
    gc = test::MakeLevel(engine, [](GameControl& g, ResourceManager&) { g.autoCreateOverlayCamera = false; });
    Object* spawner = engine.CreateObject("SpawnManager");
    // The object stays inactive while its component is added and filled in, so the component
    // becomes active with its waves and limit already set. The score keeper below is built the
    // same way, which is why setup runs before SetActive(true).
    spawner->SetActive(false);
    sm = spawner->AddComponent<SpawnManager>();
    sm->waves = std::move(waves);
    sm->spawnLimit = limit;
    spawner->SetActive(true);
    Object* keeper = engine.CreateObject("ScoreManager");
    keeper->SetActive(false);
    auto* score = keeper->AddComponent<ScoreManager>();
    if (setup) setup(*score);
    keeper->SetActive(true);
    engine.RunFrame();
    // Clearing waves here must not win the level (its life bonus would count).
    gc->totalWaveCount = -1;
    return score;
  }

  // Marked as cleared from the start, because raising onWaveClearedE by hand does not set the flag
  // and the keeper treats an uncleared wave as not clean.
  static Wave MakeWave(int scoreGain, bool clean, bool boss = false) {
    Wave w;
    w.scoreGain = scoreGain;
    w.cleared = true;
    w.cleanWave = clean;
    w.bossWave = boss;
    return w;
  }

  // The wave-cleared score lands a frame after the event.
  int ClearWave(int waveID) {
    // Returns the gain rather than the total, so waves cleared one after another can each be
    // checked alone.
    const int before = ScoreManager::playerScore;
    SpawnManager::onWaveClearedE.Raise(waveID);
    EXPECT_EQ(ScoreManager::playerScore, before) << "scored before the frame passed";
    engine.RunFrame();
    return ScoreManager::playerScore - before;
  }

  // Counts 60 frames to the second. The added 0.5 rounds to the nearest frame before the cast cuts
  // off the fraction: 3.05 s gives 183 frames even if the product falls just short.
  void RunSeconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine.RunFrame();
  }

  // Must be declared before the engine, whose initializer reads content.root(); members are built
  // in declaration order and destroyed in reverse.
  test::LevelContent content;
  Engine engine{EngineOptions{content.root()}};
  GameControl* gc = nullptr;
  SpawnManager* sm = nullptr;
};

TEST_F(ScoreTest, CleanWavesMultiplyByTheGrowingComboAndADirtyOneResetsIt) {
  ScoreManager* score = Level({MakeWave(100, true), MakeWave(100, true), MakeWave(100, false), MakeWave(100, true)});
  std::vector<int> combos;
  // The event carries the combo as it was before this wave raised it, so the first clean wave
  // reports 0 although it already scores double.
  test::EventCounter<int> clean(ScoreManager::onCleanWaveE, [&](int m) { combos.push_back(m); });

  EXPECT_EQ(ClearWave(0), 200);
  EXPECT_EQ(score->cleanWaveCombo, 1);
  EXPECT_EQ(ClearWave(1), 300);
  EXPECT_EQ(score->cleanWaveCombo, 2);
  EXPECT_EQ(ClearWave(2), 100);
  EXPECT_EQ(score->cleanWaveCombo, 0);
  EXPECT_EQ(ClearWave(3), 200);

  EXPECT_EQ(combos, (std::vector<int>{0, 1, 0}));
  // Totals outlive the reset: three clean waves in all, while the best streak stays at the 2
  // reached before the dirty wave.
  EXPECT_EQ(ScoreManager::GetTotalCleanWave(), 3);
  EXPECT_EQ(ScoreManager::GetHighestCleanWaveStreak(), 2);
}

TEST_F(ScoreTest, BossBonusAndComboIncrementAreDesignerSettings) {
  Wave notCleared = MakeWave(100, true);
  notCleared.cleared = false;
  struct Case {
    const char* what;
    std::vector<Wave> waves;
    int bonus;
    int inc;
    int expectedPoints;
    int expectedCombo;
    int bossEvents;
  };
  // The boss bonus is inside the multiplied sum: clean, (100 + 50) x 2 = 300; not clean, 150 x 1.
  // An increment of 3 takes the combo from 0 to 3, so 100 x 4 = 400.
  const Case cases[] = {
      {"boss, not clean", {MakeWave(100, false, true)}, 50, 1, 150, 0, 1},
      {"boss, clean", {MakeWave(100, true, true)}, 50, 1, 300, 1, 1},
      {"clean, increment 3", {MakeWave(100, true)}, 50, 3, 400, 3, 0},
      {"not cleared yet counts as not clean", {notCleared}, 50, 1, 100, 0, 0},
      {"past the wave list", {}, 50, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreManager* score = Level(c.waves, _SpawnLimit::Finite, [&](ScoreManager& s) {
      s.bossWaveBonus = c.bonus;
      s.cleanWaveComboInc = c.inc;
    });
    std::vector<int> bosses;
    test::EventCounter<int> boss(ScoreManager::onBossWaveE, [&](int b) { bosses.push_back(b); });
    EXPECT_EQ(ClearWave(0), c.expectedPoints);
    EXPECT_EQ(score->cleanWaveCombo, c.expectedCombo);
    EXPECT_EQ(boss.count, c.bossEvents);
    // The boss event carries the bonus, not the wave's id.
    for (int b : bosses) EXPECT_EQ(b, c.bonus);
  }
}

TEST_F(ScoreTest, EndlessWavesAlreadyGoneFromTheListScoreNothingAndResetTheCombo) {
  ScoreManager* score = Level({}, _SpawnLimit::Infinite);
  Wave pending = MakeWave(100, true);
  pending.waveID = 4;
  sm->spawnedWaves = {pending};
  // Starting from 2, the clean wave takes the combo to 3 and scores 100 x 4 = 400.
  score->cleanWaveCombo = 2;

  EXPECT_EQ(ClearWave(4), 400);  // still listed: found by id, not by index
  EXPECT_EQ(score->cleanWaveCombo, 3);
  sm->spawnedWaves.clear();  // the spawn manager drops a cleared endless wave
  EXPECT_EQ(ClearWave(4), 0);
  EXPECT_EQ(score->cleanWaveCombo, 0);
}

// These points are added during Raise itself, so no frame is run between the event and the check.
TEST_F(ScoreTest, EarlyStartsAndTheEndOfTheLevelAddTruncatedPoints) {
  struct Case {
    const char* what;
    std::function<void()> act;
    int expected;
  };
  Level({MakeWave(100, true)});
  const Case cases[] = {
      {"timed wave, 7 s left", [] { SpawnManager::onContinousWaveSkippedE.Raise(7); }, 10},
      {"timed wave, 0.5 s left", [] { SpawnManager::onContinousWaveSkippedE.Raise(0.5f); }, 0},
      {"wave-cleared wave, 3 alive", [] { SpawnManager::onWaveClearedSkippedE.Raise(3); }, 30},
      {"won with 4 life", [&] {
         gc->playerLife = 4;
         GameControl::onGameOverE.Raise(true);
       },
       20},
      {"lost with 0 life", [&] {
         gc->playerLife = 0;
         GameControl::onGameOverE.Raise(false);
       },
       0},
  };
  // The score keeps growing from case to case in one level, so each case is measured from its own
  // starting score.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = ScoreManager::GetPlayerScore();
    c.act();
    EXPECT_EQ(ScoreManager::GetPlayerScore() - before, c.expected);
  }
}

// Only positive scores count as kills. Of 5, 0 and -3 the first is the single kill, and the total
// is 5, or 5 - 3 = 2 when losses are deducted.
TEST_F(ScoreTest, CreepEventsAddKillsAndDeductOnlyWhenTheLevelSaysSo) {
  for (bool deduct : {false, true}) {
    SCOPED_TRACE(deduct);
    Level({}, _SpawnLimit::Finite, [&](ScoreManager& s) { s.deductScoreForCreepLost = deduct; });
    UnitCreep::onPlayerScoreE.Raise(5);
    UnitCreep::onPlayerScoreE.Raise(0);  // a creep worth nothing is no kill
    UnitCreep::onPlayerScoreE.Raise(-3);
    EXPECT_EQ(ScoreManager::GetPlayerScore(), deduct ? 2 : 5);
    EXPECT_EQ(ScoreManager::GetTotalCreepKill(), 1);
  }
}

TEST_F(ScoreTest, DisplayClosesAFifthOfTheGapPerStepAndDropsAtOnce) {
  Level({});
  ScoreManager::playerScore = 1000;
  std::vector<int> shown;
  // The limit of 200 frames makes a display that stalls short of its goal fail below instead of
  // looping forever.
  for (int i = 0; i < 200 && ScoreManager::displayScore < 1000; ++i) {
    engine.RunFrame();
    shown.push_back(ScoreManager::displayScore);
  }
  ASSERT_GE(shown.size(), 4u);
  // Each step adds a fifth of what remains, without the fraction: 1000 / 5 = 200, 800 / 5 = 160,
  // 640 / 5 = 128, then 512 / 5 = 102.4 counts as 102 and gives 590.
  EXPECT_EQ((std::vector<int>(shown.begin(), shown.begin() + 4)), (std::vector<int>{200, 360, 488, 590}));
  EXPECT_EQ(shown.back(), 1000);

  std::vector<int> raised;
  test::EventCounter<int> updates(ScoreManager::onScoreUpdateE, [&](int s) { raised.push_back(s); });
  // A falling score is not eased: one frame goes straight from 1000 to 900 and raises a single
  // update with the new value.
  ScoreManager::playerScore = 900;
  engine.RunFrame();
  EXPECT_EQ(ScoreManager::displayScore, 900);
  EXPECT_EQ(raised, std::vector<int>{900});
}

TEST_F(ScoreTest, TimeScoreTicksFromTheFirstWaveUntilTheLevelLeavesStarted) {
  ScoreManager* score = Level({}, _SpawnLimit::Finite, [](ScoreManager& s) {
    s.scoreGainOverTimeInterval = 5;  // used as 1
    s.scoreGainPerTimeInterval = 2;
  });
  EXPECT_EQ(score->scoreGainOverTimeInterval, 1);
  EXPECT_TRUE(ScoreManager::GainScoreOverTime());

  SpawnManager::onWaveStartSpawnE.Raise(3);  // not the first wave: no timing
  // -1 stands for a time not set yet, for timeStart here and timeEnd below.
  EXPECT_EQ(score->timeStart, -1);
  // The spawn manager sets Started before it announces the first wave.
  GameControl::gameState = _GameState::Started;
  const double start = engine.time().time;
  SpawnManager::onWaveStartSpawnE.Raise(2);
  EXPECT_FLOAT_EQ(score->timeStart, static_cast<float>(start));

  // Just past three one-second intervals, so three ticks at 2 points each make 6.
  RunSeconds(3.05);
  EXPECT_EQ(score->totalTimeInterval, 3);
  EXPECT_EQ(ScoreManager::GetScoreGainedOverTime(), 6);
  EXPECT_EQ(ScoreManager::GetPlayerScore(), 6);
  EXPECT_EQ(score->timeEnd, -1);
  EXPECT_NEAR(ScoreManager::GetTimeEscalated(), 3.05, 0.02);

  // The tick under way when the level ends is the last one.
  GameControl::gameState = _GameState::Ended;
  // Runs to about 5.05 s after the start. The fourth tick still counts and sets the end time,
  // while a fifth, due at 5 s, must not come; the elapsed time then stays at 4.
  RunSeconds(2);
  EXPECT_EQ(score->totalTimeInterval, 4);
  EXPECT_NEAR(score->timeEnd - score->timeStart, 4, 0.02);
  EXPECT_NEAR(ScoreManager::GetTimeEscalated(), 4, 0.02);
}

TEST_F(ScoreTest, ALevelStartsAtNoScoreAndAnInactiveKeeperHearsNothing) {
  // What the previous level left; the load of the next scene clears it.
  ScoreManager::playerScore = 777;
  ScoreManager::displayScore = 700;
  content.Write("scenes/Next.json", R"({"objects": []})");
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Next", &error)) << error;
  // This is the first Level call of the test, so it does not reset the statics and cannot hide a
  // score left behind by the scene load.
  ScoreManager* score = Level({MakeWave(100, true)});
  EXPECT_TRUE(ScoreManager::InUse());
  EXPECT_EQ(ScoreManager::GetPlayerScore(), 0);
  EXPECT_EQ(ScoreManager::displayScore, 0);

  // Compared as a difference, since the keeper need not be the only listener.
  const size_t gameOverListeners = GameControl::onGameOverE.ListenerCount();
  score->object().SetActive(false);
  EXPECT_EQ(GameControl::onGameOverE.ListenerCount(), gameOverListeners - 1);
  for (auto* e : {&SpawnManager::onWaveStartSpawnE, &SpawnManager::onWaveClearedE,
                  &SpawnManager::onWaveClearedSkippedE, &UnitCreep::onPlayerScoreE})
    e->Raise(2);
  SpawnManager::onContinousWaveSkippedE.Raise(9);
  GameControl::onGameOverE.Raise(true);
  // Wave points arrive a frame late, so without this frame the zero below would prove nothing
  // about onWaveClearedE.
  engine.RunFrame();
  EXPECT_EQ(ScoreManager::GetPlayerScore(), 0);
  EXPECT_EQ(score->timeStart, -1);

  engine.Destroy(&score->object());
  engine.RunFrame();
  EXPECT_FALSE(ScoreManager::InUse());
}

}  // namespace
}  // namespace rd
