// Two levels played through the engine from their scene files: the first is
// driven by the events its spawn manager, creeps and towers would raise, won,
// and left through LoadNextScene; the second starts from what the first
// carried. The state is read from the engine's dump, as `--dump` writes it,
// and the first level also runs in the real program.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/program_run.h"
#include "level/control/game_control.h"
#include "level/control/score_manager.h"
#include "level/level_test_support.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/value.h"
#include "platform/render/camera.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

// components.<type>.<field> of the dumped object named `object`; null when absent.
const Value* Field(const Value& dump, const std::string& object, const std::string& type, const std::string& field) {
  const Value* objects = dump.Find("objects");
  if (!objects) return nullptr;
  for (const Value& o : objects->items()) {
    const Value* name = o.Find("name");
    if (!name || name->AsString() != object) continue;
    const Value* comps = o.Find("components");
    const Value* comp = comps ? comps->Find(type) : nullptr;
    return comp ? comp->Find(field) : nullptr;
  }
  return nullptr;
}

int64_t IntField(const Value& dump, const std::string& object, const std::string& type, const std::string& field) {
  const Value* v = Field(dump, object, type, field);
  EXPECT_TRUE(v && v->IsNumber()) << object << "." << type << "." << field;
  return v && v->IsNumber() ? v->AsInt() : -999;
}

std::string StringField(const Value& dump, const std::string& object, const std::string& type,
                        const std::string& field) {
  const Value* v = Field(dump, object, type, field);
  EXPECT_TRUE(v && v->IsString()) << object << "." << type << "." << field;
  return v && v->IsString() ? v->AsString() : "";
}

// name=value of every dumped resource record.
std::vector<std::string> DumpedResources(const Value& dump, const char* field = "resources") {
  std::vector<std::string> out;
  const Value* list = Field(dump, "GameControl", "ResourceManager", field);
  if (!list || !list->IsArray()) return out;
  for (const Value& r : list->items())
    out.push_back(r.Find("name")->AsString() + "=" + std::to_string(r.Find("value")->AsInt()));
  return out;
}

bool HasObject(const Value& dump, const std::string& name) {
  for (const Value& o : dump.Find("objects")->items())
    if (o.Find("name")->AsString() == name) return true;
  return false;
}

class LevelFlowTest : public ::testing::Test {
 protected:
  LevelFlowTest() {
    test::ResetLevelStatics();
    content.AddTestScenes();
  }
  ~LevelFlowTest() override { test::ResetLevelStatics(); }

  test::LevelContent content;
};

TEST_F(LevelFlowTest, AWonLevelCarriesItsResourcesIntoTheNextScene) {
  Engine engine(EngineOptions{content.root()});
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("LevelFlowA", &error)) << error;
  engine.RunFrame();

  Value start = engine.Dump();
  EXPECT_EQ(StringField(start, "GameControl", "GameControl", "gameState"), "Idle");
  EXPECT_EQ(IntField(start, "GameControl", "GameControl", "playerLife"), 5);
  EXPECT_EQ(IntField(start, "GameControl", "GameControl", "totalWaveCount"), 2);
  EXPECT_EQ(IntField(start, "GameControl", "GameControl", "lifeUnitCountFull"), 2);
  EXPECT_EQ(DumpedResources(start), (std::vector<std::string>{"Gold=100", "Gem=5"}));
  EXPECT_TRUE(HasObject(start, "OverlayCamera"));

  // Select the tower through the camera, as a tap would.
  Camera* cam = engine.MainCamera();
  ASSERT_NE(cam, nullptr);
  UnitTower* tower = GameControl::Select(cam->WorldToScreenPoint({0, 0, -5}));
  ASSERT_NE(tower, nullptr);

  // Wave 1: the spawn manager starts it, a creep is killed and pays, the
  // player builds, a life unit is destroyed by real damage.
  SpawnManager* sm = SpawnManager::spawnManager.get();
  ASSERT_NE(sm, nullptr);
  GameControl::gameState = _GameState::Started;
  SpawnManager::onWaveStartSpawnE.Raise(2);
  UnitCreep::onPlayerScoreE.Raise(10);
  GameControl::GainResource(std::vector<int>{15, 1});
  GameControl::SpendResource({40, 0});
  Unit* baseA = engine.Find("BaseA")->GetComponent<Unit>();
  baseA->ApplyDamage(1000);
  EXPECT_EQ(GameControl::GetLifeUnitCount(), 1);
  EXPECT_EQ(GameControl::gameState, _GameState::Started);
  for (int i = 0; i < 90; ++i) engine.RunFrame();
  sm->waves[0].cleared = true;
  SpawnManager::onWaveClearedE.Raise(0);
  engine.RunFrame();

  // Wave 2: a creep gets through (life 5 -> 3, the wave is not clean), then
  // it is cleared and the level is won.
  SpawnManager::onWaveStartSpawnE.Raise(3);
  UnitCreep::onScoreDeductLifeE.Raise(2);
  sm->waves[1].cleanWave = false;
  sm->waves[1].cleared = true;
  SpawnManager::onWaveClearedE.Raise(1);
  EXPECT_EQ(GameControl::gameState, _GameState::Ended);
  engine.RunFrame();

  Value won = engine.Dump();
  EXPECT_EQ(StringField(won, "GameControl", "GameControl", "gameState"), "Ended");
  EXPECT_EQ(IntField(won, "GameControl", "GameControl", "playerLife"), 3);
  EXPECT_EQ(IntField(won, "GameControl", "GameControl", "currentWave"), 2);
  EXPECT_EQ(IntField(won, "GameControl", "GameControl", "waveClearedCount"), 2);
  EXPECT_EQ(StringField(won, "GameControl", "GameControl", "selectedTower"), "Tower");
  EXPECT_EQ(DumpedResources(won), (std::vector<std::string>{"Gold=75", "Gem=6"}));
  const int64_t ticks = IntField(won, "ScoreManager", "ScoreManager", "totalTimeInterval");
  EXPECT_GE(ticks, 1);
  // Kill 10, clean wave 100 x 2, dirty wave 100, the time ticks, life 3 x 5.
  EXPECT_EQ(IntField(won, "ScoreManager", "ScoreManager", "playerScore"), 10 + 200 + 100 + ticks + 15);
  EXPECT_EQ(IntField(won, "ScoreManager", "ScoreManager", "totalCreepKill"), 1);
  EXPECT_EQ(IntField(won, "ScoreManager", "ScoreManager", "cleanWaveCombo"), 0);

  GameControl::LoadNextScene();
  engine.RunFrame();
  ASSERT_EQ(engine.sceneName(), "LevelFlowB");
  engine.RunFrame();

  Value next = engine.Dump();
  EXPECT_FALSE(HasObject(next, "BaseA"));
  EXPECT_EQ(StringField(next, "GameControl", "GameControl", "gameState"), "Idle");
  EXPECT_EQ(IntField(next, "GameControl", "GameControl", "playerLife"), 8);
  EXPECT_TRUE(Field(next, "GameControl", "GameControl", "selectedTower")->IsNull());
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
  // Accumulated: the designer's 50 and 0 plus what the first level ended with.
  EXPECT_EQ(DumpedResources(next), (std::vector<std::string>{"Gold=125", "Gem=6"}));
  EXPECT_EQ(DumpedResources(next, "resourcesA"), (std::vector<std::string>{"Gold=75", "Gem=6"}));
  EXPECT_EQ(IntField(next, "ScoreManager", "ScoreManager", "playerScore"), 0);
  EXPECT_EQ(IntField(next, "GameControl", "GameControl", "totalWaveCount"), 1);
}

TEST_F(LevelFlowTest, ALostLevelCarriesNothing) {
  Engine engine(EngineOptions{content.root()});
  ASSERT_TRUE(engine.LoadSceneNow("LevelFlowA"));
  engine.RunFrame();
  UnitCreep::onScoreDeductLifeE.Raise(99);
  ASSERT_EQ(GameControl::gameState, _GameState::Ended);
  GameControl::LoadMainMenu();
  engine.RunFrame();
  ASSERT_EQ(engine.sceneName(), "LevelFlowB");
  engine.RunFrame();
  // Nothing carried: the accumulating level starts from its own amounts.
  EXPECT_EQ(DumpedResources(engine.Dump()), (std::vector<std::string>{"Gold=50", "Gem=0"}));
}

TEST_F(LevelFlowTest, TheProgramRunsTheLevelHeadlessAndDumpsItsState) {
  const auto dumpFile = content.root() / "dump.json";
  const test::ProgramRun run = test::RunProgram("--headless --quiet --content " + content.root().string() +
                                                " --scene LevelFlowA --frames 5 --dump " + dumpFile.string());
  ASSERT_EQ(run.code, 0) << run.output;

  const Value dump = test::ReadDump(dumpFile);
  EXPECT_EQ(StringField(dump, "GameControl", "GameControl", "gameState"), "Idle");
  EXPECT_EQ(IntField(dump, "GameControl", "GameControl", "playerLife"), 5);
  EXPECT_EQ(IntField(dump, "GameControl", "GameControl", "lifeUnitCountFull"), 2);
  EXPECT_EQ(DumpedResources(dump), (std::vector<std::string>{"Gold=100", "Gem=5"}));
  EXPECT_TRUE(HasObject(dump, "OverlayCamera"));
  EXPECT_TRUE(HasObject(dump, "ObjectPoolManager"));
  EXPECT_EQ(IntField(dump, "ScoreManager", "ScoreManager", "playerScore"), 0);
  const Value* log = dump.Find("log");
  ASSERT_TRUE(log && log->IsArray());
  for (const Value& line : log->items()) EXPECT_EQ(line.AsString().find("resource"), std::string::npos) << line.AsString();
}

}  // namespace
}  // namespace rd
