// Waves that cannot spawn: each fault is reported once, naming the scene
// file and the field, and the level goes on without the part that is
// broken; a scene with no path at all says so in one line and stays idle.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "paths/path_td.h"
#include "platform/core/log.h"
#include "waves/spawn_manager.h"
#include "waves/waves_test_support.h"

namespace rd {
namespace {

// Every report opens with the scene file, so the expected lines are built from this prefix and
// must match in full.
constexpr const char* kFile = "data/scenes/RoundBased.json";

struct ReportCase {
  const char* name;
  // Applied to the loaded manager before the level prepares itself, so the fault is found by the
  // same check that would catch it in a scene file.
  std::function<void(SpawnManager&)> breakIt;
  std::string line;  // after the file name
};

class WaveReportTest : public test::WavesTest, public ::testing::WithParamInterface<ReportCase> {};
class PathReportTest : public test::WavesTest {};

// Each case damages wave 0 alone. Load must log one line for it, wave 0 must then start empty and
// clear without logging again, and wave 1 must play as usual.
TEST_P(WaveReportTest, ABrokenSubWaveIsReportedOnceAndSkipped) {
  const ReportCase& c = GetParam();
  LogCapture log;
  SpawnManager& sm = Load("RoundBased", c.breakIt);
  // Comparing the whole list rather than searching it proves that the fault gives one line and no
  // follow-up.
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(kFile) + ": " + c.line});

  // The wave with nothing left to spawn clears as soon as it has started.
  log.Clear();
  // Spawn still accepts the broken wave, since refusing it would keep the waves behind it from
  // ever starting.
  ASSERT_TRUE(SpawnManager::Spawn());
  EXPECT_TRUE(Creeps(0).empty());
  // The clear of an empty wave comes from the frame update, as there is no creep whose death could
  // bring it about.
  Frames(2);
  EXPECT_TRUE(sm.waves[0].cleared);
  EXPECT_TRUE(log.lines().empty());
  // The next wave is whole and plays.
  ASSERT_TRUE(SpawnManager::Spawn());
  // The creep is there without a frame having run, as the sub-wave of wave 1 starts undelayed.
  EXPECT_EQ(Creeps(1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WaveReportTest,
    ::testing::Values(
        ReportCase{"NoTemplate", [](SpawnManager& s) { s.waves[0].subWaves[0].unit = nullptr; },
                   "SpawnManager waves[0].subWaves[0].unit: expected a creep template, found none; the sub-wave is "
                   "skipped"},
        ReportCase{"NotACreep",
                   [](SpawnManager& s) { s.waves[0].subWaves[0].unit = s.object().engine()->Find("Start"); },
                   "SpawnManager waves[0].subWaves[0].unit: expected a creep template, found 'Start' without a "
                   "UnitCreep; the sub-wave is skipped"},
        ReportCase{"CountZero", [](SpawnManager& s) { s.waves[0].subWaves[0].count = 0; },
                   "SpawnManager waves[0].subWaves[0].count: expected 1 or more, found 0; the sub-wave is skipped"},
        ReportCase{"ShortPath",
                   [](SpawnManager& s) {
                     // The object's name and its number of waypoints both appear in the report, so
                     // 'Stub' and the single waypoint must match the expected line.
                     Object* stub = s.object().engine()->CreateObject("Stub");
                     auto* path = stub->AddComponent<PathTD>();
                     path->waypoints = {s.object().engine()->Find("Start")};
                     path->generatePathObject = false;
                     // The sub-wave's own path is the broken one, so the default path stays usable
                     // and wave 1 is not affected.
                     s.waves[0].subWaves[0].path = path;
                   },
                   "SpawnManager waves[0].subWaves[0].path: expected a path of two waypoints or more, found 'Stub' "
                   "with 1; the sub-wave is skipped"},
        ReportCase{"NoSubWaves", [](SpawnManager& s) { s.waves[0].subWaves.clear(); },
                   "SpawnManager waves[0].subWaves: expected one sub-wave or more, found none; the wave clears as "
                   "soon as it starts"}),
    [](const ::testing::TestParamInfo<ReportCase>& i) { return std::string(i.param.name); });

TEST_F(PathReportTest, ADefaultPathTooShortIsReportedOnceForAllTheSubWavesThatUseIt) {
  LogCapture log;
  Load("RoundBased", [](SpawnManager& s) {
    // Cutting the shared path to one waypoint hits every sub-wave that relies on it. The fault is
    // reported against defaultPath, so it yields one line instead of one per sub-wave.
    s.object().engine()->Find("Path")->GetComponent<PathTD>()->waypoints.resize(1);
  });
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(kFile) +
                                                  ": SpawnManager defaultPath: expected a path of two waypoints or "
                                                  "more, found 'Path' with 1; sub-waves without a path of their own "
                                                  "are skipped"});
}

TEST_F(PathReportTest, ASceneWithoutAPathSaysSoOnceAndStaysIdle) {
  LogCapture log;
  // The scene leaves defaultPath unset, so the manager searches for a path, and one on an inactive
  // object is not found.
  SpawnManager& sm = Load("RoundBased", [](SpawnManager& s) { s.object().engine()->Find("Path")->SetActive(false); });
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{std::string(kFile) +
                                     ": SpawnManager defaultPath: expected a path, found none (it is unset and the "
                                     "scene has no PathTD); no wave will spawn"});
  // Without a path the start is refused, and the state must stay Idle: a level set to Started
  // would run with no wave ever to come.
  EXPECT_FALSE(SpawnManager::Spawn());
  // A second of frames shows that no timer or later update starts a wave after the refusal.
  Frames(60);
  EXPECT_EQ(sm.currentWave, 0);
  EXPECT_EQ(GameControl::gameState, _GameState::Idle);
}

}  // namespace
}  // namespace rd
