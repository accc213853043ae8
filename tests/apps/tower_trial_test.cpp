// The tower trial played by the headless runner to its end: no tower is
// built during play, so the towers standing in the scene must hold the road
// on their own through every wave (the level is won, with life to spare),
// and the same seed plays the same battle. The runner is the program a
// player or a script starts; the shipped content is what it plays.
#include <gtest/gtest.h>

#include <string>

#include "apps/program_run.h"
#include "platform/core/value.h"

namespace {

using rd::test::ProgramRun;
using rd::test::ReadDump;
using rd::test::TempFile;

constexpr const char* kScene = "ExTowerTrial";

ProgramRun Play(int seed, const std::string& dump, bool quiet) {
  return rd::test::RunProgram(std::string("--headless ") + (quiet ? "--quiet " : "") + "--scene " + kScene +
                              " --seed " + std::to_string(seed) + " --until-end --dump " + dump);
}

const rd::Value* GameControlField(const rd::Value& dump, const std::string& field) {
  for (const rd::Value& o : dump.Find("objects")->items()) {
    const rd::Value* gc = o.Find("components")->Find("GameControl");
    if (gc) return gc->Find(field);
  }
  return nullptr;
}

TEST(TowerTrial, TheStandingTowersWinEveryWave) {
  const auto file = TempFile("trial.json");
  const ProgramRun r = Play(1, file.string(), false);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find(std::string("result: scene ") + kScene + " won after "), std::string::npos) << r.output;
  const rd::Value dump = ReadDump(file);
  ASSERT_NE(GameControlField(dump, "gameState"), nullptr);
  EXPECT_EQ(GameControlField(dump, "gameState")->AsString(), "Ended");
  EXPECT_EQ(GameControlField(dump, "waveClearedCount")->AsInt(), 4);
  // The towers kill, not merely outlast: most of the road's creeps never
  // reach the keep.
  EXPECT_GE(GameControlField(dump, "playerLife")->AsInt(), 5) << r.output;
}

TEST(TowerTrial, TheSameSeedPlaysTheSameBattle) {
  std::string hashes[2];
  for (int i = 0; i < 2; ++i) {
    const auto file = TempFile("trial-seed" + std::to_string(i) + ".json");
    const ProgramRun r = Play(1, file.string(), true);
    ASSERT_EQ(r.code, 0) << r.output;
    hashes[i] = ReadDump(file).Find("stateHash")->AsString();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
