// The game's statics through their one registry: a level static changed in
// one level is back at its start once the next level scene has loaded, a
// change to any level static shows in the state hash, a process static keeps
// its value across a level load, and every static member of the game's
// headers is declared through the registry with its lifetime.
#include "level/services/level_statics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "level/control/game_control.h"
#include "level/control/score_manager.h"
#include "level/level_test_support.h"
#include "level/services/audio_manager.h"
#include "level/services/damage_table.h"
#include "level/services/global_stats_modifier.h"
#include "level/services/object_pool_manager.h"
#include "level/services/overlay_bar_sizes.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

Value Written(const char* name) {
  const LevelStatics::Entry* e = LevelStatics::Find(name);
  EXPECT_TRUE(e && e->write) << name << " is not a registered static with a value";
  return e && e->write ? e->write(WriteContext{}) : Value();
}

// One level static each, from every owner that has them, changed the way
// play changes it.
struct LevelChange {
  const char* name;
  std::function<void(Engine&)> change;
};
const LevelChange kLevelChanges[] = {
    {"GameControl::gameState", [](Engine&) { GameControl::gameState = _GameState::Ended; }},
    {"GameControl::selectedTower",
     [](Engine& e) { GameControl::selectedTower = e.Find("Tower")->GetComponent<UnitTower>(); }},
    {"ScoreManager::playerScore", [](Engine&) { ScoreManager::playerScore = 120; }},
    {"ScoreManager::displayScore", [](Engine&) { ScoreManager::displayScore = 40; }},
    {"PerkManager::allTowerHPBuffValue", [](Engine&) { PerkManager::allTowerHPBuffValue = 25; }},
    {"PerkManager::allTowerCriticalChance", [](Engine&) { PerkManager::allTowerCriticalChance = 0.3f; }},
    {"OverlayBarSizes::widthModifier", [](Engine&) { OverlayBarSizes::widthModifier = 3; }},
    {"ObjectPoolManager::poolList_", [](Engine& e) { ObjectPoolManager::New(e.Find("Tower"), 2); }},
};

class LevelStaticsTest : public ::testing::Test {
 protected:
  LevelStaticsTest() {
    test::ResetLevelStatics();
    content.AddTestScenes();
  }
  ~LevelStaticsTest() override { test::ResetLevelStatics(); }

  void Load(Engine& engine, const char* scene) {
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(scene, &error)) << error;
    engine.RunFrame();
  }

  test::LevelContent content;
};

TEST_F(LevelStaticsTest, ALevelStaticChangedInOneLevelIsBackAtItsStartInTheNext) {
  for (const LevelChange& c : kLevelChanges) {
    SCOPED_TRACE(c.name);
    Engine engine(EngineOptions{content.root()});
    Load(engine, "LevelFlowB");
    const Value start = Written(c.name);
    Load(engine, "LevelFlowA");
    c.change(engine);
    ASSERT_NE(Written(c.name), start) << "the change did not reach the static";

    engine.LoadScene("LevelFlowB");  // as the level's own "next scene" does
    engine.RunFrame();
    ASSERT_EQ(engine.sceneName(), "LevelFlowB");
    EXPECT_EQ(Written(c.name), start) << ToJson(Written(c.name));
  }
}

TEST_F(LevelStaticsTest, ChangingAnyLevelStaticChangesTheStateHash) {
  for (const LevelChange& c : kLevelChanges) {
    SCOPED_TRACE(c.name);
    Engine engine(EngineOptions{content.root()});
    Load(engine, "LevelFlowA");
    const uint64_t before = engine.StateHash();
    c.change(engine);
    EXPECT_NE(engine.StateHash(), before);
  }
}

// A settings value and a content table: the program keeps them until it
// changes them, whatever levels load in between.
TEST_F(LevelStaticsTest, AProcessStaticKeepsItsValueAcrossALevelLoad) {
  struct ProcessChange {
    const char* name;
    std::function<void()> change;
    std::function<void()> undo;
  };
  const ProcessChange changes[] = {
      {"GlobalStatsModifier::TowerHP", [] { GlobalStatsModifier::TowerHP = 2; },
       [] { GlobalStatsModifier::TowerHP = 1; }},
      {"AudioManager::sfxVolume", [] { AudioManager::sfxVolume = 0.25f; }, [] { AudioManager::sfxVolume = 0.75f; }},
      {"DamageTable::armorTypes", [] { DamageTable::armorTypes.resize(2); }, [] { DamageTable::armorTypes.clear(); }},
  };
  for (const ProcessChange& c : changes) {
    SCOPED_TRACE(c.name);
    const LevelStatics::Entry* e = LevelStatics::Find(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lifetime, StaticLifetime::Process);
    Engine engine(EngineOptions{content.root()});
    Load(engine, "LevelFlowA");
    c.change();
    const Value changed = Written(c.name);
    engine.LoadScene("LevelFlowB");
    engine.RunFrame();
    ASSERT_EQ(engine.sceneName(), "LevelFlowB");
    EXPECT_EQ(Written(c.name), changed);
    c.undo();
  }
}

TEST_F(LevelStaticsTest, EveryLevelStaticIsHashedAndEveryNameIsDeclaredOnce) {
  std::set<std::string> names;
  for (const LevelStatics::Entry& e : LevelStatics::Entries()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name << " is declared twice";
    if (e.lifetime == StaticLifetime::Level) {
      EXPECT_TRUE(e.hashed && e.write && e.reset) << e.name;
    }
    if (e.listeners) {
      EXPECT_FALSE(e.write) << e.name << ": an event has listeners, not a value";
    }
  }
  for (const LevelChange& c : kLevelChanges) EXPECT_EQ(LevelStatics::Find(c.name)->lifetime, StaticLifetime::Level);
}

// A level's listeners leave every static event when the level is unloaded:
// a handler left behind would call into a freed component.
TEST_F(LevelStaticsTest, NoListenerOutlivesItsLevel) {
  {
    Engine engine(EngineOptions{content.root()});
    Load(engine, "LevelFlowA");
    size_t listening = 0;
    for (const LevelStatics::Entry& e : LevelStatics::Entries())
      if (e.listeners) listening += e.listeners();
    EXPECT_GT(listening, 0u);  // the controller and the score manager listen
  }
  for (const LevelStatics::Entry& e : LevelStatics::Entries()) {
    if (e.listeners) {
      EXPECT_EQ(e.listeners(), 0u) << e.name;
    }
  }
}

// Reads the game's headers (everything under src/ but the engine layer) and
// finds each static data member: a new one that skips the registry, and so
// has no stated lifetime and no place in the hash, fails here.
TEST(LevelStaticsSourceTest, EveryStaticMemberOfTheGameIsDeclaredWithItsLifetime) {
  const std::filesystem::path src = std::filesystem::path(REDOUBT_SOURCE_DIR) / "src";
  const std::regex classLine(R"(^\s*(class|struct)\s+(\w+)\b[^;]*$)");
  const std::regex staticMember(R"(^\s*static\s+(inline\s+)?([^();=]+?)\s+(\w+)\s*(=[^;]*|\{[^;]*\})?;)");
  std::vector<std::string> missing;
  std::set<std::string> found;
  for (const auto& f : std::filesystem::recursive_directory_iterator(src)) {
    if (f.path().extension() != ".h") continue;
    const std::string rel = std::filesystem::relative(f.path(), src).generic_string();
    if (rel.starts_with("platform/")) continue;
    std::ifstream in(f.path());
    std::string line, pending;
    // The classes open around the line, with the brace depth outside each.
    std::vector<std::pair<std::string, int>> owners;
    int depth = 0, number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      if (std::regex_search(line, m, classLine)) pending = m[2];
      if (std::regex_search(line, m, staticMember) && !owners.empty()) {
        const std::string type = m[2];
        if (!type.starts_with("const ") && type.find("constexpr") == std::string::npos) {
          const std::string name = owners.back().first + "::" + std::string(m[3]);
          found.insert(name);
          if (!LevelStatics::Find(name)) missing.push_back(rel + ":" + std::to_string(number) + " " + name);
        }
      }
      for (char ch : line) {
        if (ch == '{') {
          if (!pending.empty()) owners.emplace_back(std::exchange(pending, {}), depth);
          ++depth;
        } else if (ch == '}') {
          --depth;
          if (!owners.empty() && owners.back().second == depth) owners.pop_back();
        }
      }
    }
  }
  // Known ones, nested and not, so an empty result means no fault rather
  // than a scan that reads nothing.
  for (const char* known : {"GameControl::gameState", "ObjectPoolManager::poolList_", "UnitTower::onDestroyE"})
    EXPECT_TRUE(found.count(known)) << known << " was not found in the headers";
  std::ostringstream list;
  for (const std::string& m : missing) list << "\n  " << m;
  EXPECT_TRUE(missing.empty()) << "static members not declared through level_statics.h:" << list.str();
}

}  // namespace
}  // namespace rd
