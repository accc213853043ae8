// The headless runner playing a level to its end (--until-end): it starts
// the waves by itself, prints a line as each wave starts and is cleared,
// ends on the level's result with the life in the dump, stops at its frame
// cap with a message that says where the level was, and gives the same
// state hash on the same seed. Played on the scenes of tests/waves/data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/program_run.h"
#include "platform/core/value.h"

namespace {

using rd::test::ProgramRun;
using rd::test::ReadDump;
using rd::test::TempFile;

// Headless, on the wave test scenes.
ProgramRun Exec(const std::string& args) {
  return rd::test::RunProgram(std::string("--headless --content ") + REDOUBT_SOURCE_DIR + "/tests/waves/data " + args);
}

const rd::Value* GameControlField(const rd::Value& dump, const std::string& field) {
  for (const rd::Value& o : dump.Find("objects")->items()) {
    const rd::Value* gc = o.Find("components")->Find("GameControl");
    if (gc) return gc->Find(field);
  }
  return nullptr;
}

TEST(LevelUntilEnd, ALevelPlaysItselfToItsResultAndReportsEveryWave) {
  const auto file = TempFile("won.json");
  const ProgramRun r = Exec("--scene EmptyTable --seed 1 --until-end --dump " + file.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const char* lines[] = {"wave 1 of 3 started: 0 creeps alive, life 10\n", "wave 1 of 3 cleared: 0 creeps alive, life 10\n",
                         "wave 3 of 3 cleared: 0 creeps alive, life 10\n", "result: scene EmptyTable won after "};
  for (const char* line : lines)
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_EQ(r.output.find("wave 4"), std::string::npos) << r.output;
  const rd::Value dump = ReadDump(file);
  EXPECT_EQ(GameControlField(dump, "playerLife")->AsInt(), 10);
  EXPECT_EQ(GameControlField(dump, "gameState")->AsString(), "Ended");
  EXPECT_EQ(GameControlField(dump, "waveClearedCount")->AsInt(), 3);
}

TEST(LevelUntilEnd, TheCapStopsALevelThatGoesOnAndSaysWhereItWas) {
  // Creeps take ten seconds to walk the path; two seconds cannot end it.
  const ProgramRun r = Exec("--scene Endless --seed 1 --until-end --frames 120");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("wave 1 started: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("result: scene Endless still running after 120 frames"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("redoubt: scene Endless did not end within 120 frames (--until-end); the level was at "
                          "wave 1 with life 10"),
            std::string::npos)
      << r.output;
}

TEST(LevelUntilEnd, TheSameSeedPlaysTheSameLevel) {
  const char* scenes[] = {"EmptyTable", "Endless", "SkippableContinuous"};
  for (const char* scene : scenes) {
    std::string hashes[2];
    for (int i = 0; i < 2; ++i) {
      const auto file = TempFile(std::string(scene) + std::to_string(i) + ".json");
      Exec(std::string("--quiet --scene ") + scene + " --seed 3 --until-end --frames 900 --dump " + file.string());
      hashes[i] = ReadDump(file).Find("stateHash")->AsString();
    }
    EXPECT_EQ(hashes[0], hashes[1]) << scene;
  }
}

}  // namespace
