// Set-up shared by the ability suites: a small content folder written for
// the test (a catalogue of four abilities, the default indicator, an own
// indicator and one effect template), a level with Gold and Gem, a main
// camera looking straight down on the origin over a ground slab on the
// terrain layer, still creeps and built towers placed where a case wants
// them, and an ability manager whose fields are set before its creation
// step, as the content loader sets them.
//
// The catalogue is the test's own so that the shipped numbers can be
// retuned without touching these suites; cases change the loaded records
// in place, as perks do.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "support/level_resources.h"
#include "units/unit_test_support.h"

namespace rd::test {

// Catalogue IDs of the test catalogue, in catalogue order.
//  0 Blast: 10 damage, cost 40, cooldown 10 s, range 3, a pooled effect
//  1 Chill: slow, cost 20, cooldown 5 s, range 3, 2 Gem, own indicator
//  2 Burn: burning ground 3 s every 1 s for 2, cost 10, range 3, delay 0.5 s
//  3 Spare: cost 25, range 4, a cooldown of 5 s written in the file
inline constexpr const char* kTestCatalogue = R"({
  "name": "PrefabListAbility",
  "components": {"AbilityListPrefab": {
    "resource": {"name": "Spark", "iconName": "icon_spark"},
    "abilityList": [
      {"ID": 0, "name": "Blast", "effects": [{"type": "AOEDamage", "value": [10]}],
       "energy": 40, "cdDuration": 10, "aoeRange": 3, "visualEffect": "@Effects/TestBurst"},
      {"ID": 1, "name": "Chill", "effects": [{"type": "AOESlow", "value": [2, 0.5]}],
       "energy": 20, "cdDuration": 5, "aoeRange": 3, "costs": [0, 2], "indicator": "@ScenePrefab/OwnIndicator"},
      {"ID": 2, "name": "Burn", "effects": [{"type": "AOEDotArea", "value": [3, 1, 2]}],
       "energy": 10, "aoeRange": 3, "launchDelay": 0.5},
      {"ID": 3, "name": "Spare", "effects": [{"type": "AOEDamage"}], "energy": 25, "aoeRange": 4, "cooldown": 5}
    ]}}
})";

// A ring with a collider, so a test sees the manager strip it.
inline constexpr const char* kTestIndicator = R"({
  "name": "AbilityIndicator",
  "components": {"BoxCollider": {}},
  "children": [{"name": "Disc", "scale": [10, 0.01, 10], "components": {"BoxCollider": {}}}]
})";
inline constexpr const char* kOwnIndicator = R"({"name": "OwnIndicator", "components": {"SphereCollider": {}}})";
inline constexpr const char* kTestBurst = R"({"name": "TestBurst", "components": {"SelfDeactivator": {"duration": 1}}})";

// A content folder of its own per test program run, gone with the fixture.
class TestContent {
 public:
  TestContent()
      : root_(std::filesystem::path(::testing::TempDir()) /
              ("redoubt_abilities_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(root_);
    Write("PrefabList/PrefabListAbility.json", kTestCatalogue);
    Write("ScenePrefab/AbilityIndicator.json", kTestIndicator);
    Write("ScenePrefab/OwnIndicator.json", kOwnIndicator);
    Write("Effects/TestBurst.json", kTestBurst);
  }
  ~TestContent() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestContent(const TestContent&) = delete;
  TestContent& operator=(const TestContent&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  void Remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

 private:
  std::filesystem::path root_;
};

class AbilityTest : public ::testing::Test {
 protected:
  // On the test's own content, or on the folder given (the shipped content).
  explicit AbilityTest(const std::filesystem::path& contentRoot = {})
      : engine(EngineOptions{contentRoot.empty() ? content.root() : contentRoot}) {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    Object* level = engine.CreateObject("Level");
    // Cases that pay in Gem give it.
    resources = test::AddLevelResources(*level, {{"Gold", 100}, {"Gem", 0}});

    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition(glm::vec3(0, 40, 0));
    cam->transform().LookAt(glm::vec3(0), glm::vec3(0, 0, 1));
    camera = cam->AddComponent<Camera>();
    camera->main = true;

    // The ground: its top face at y = 0.
    Object* ground = engine.CreatePrimitive(PrimitiveKind::Cube, "Ground");
    ground->SetLayer(LayerManager::LayerTerrain());
    ground->transform().SetPosition(glm::vec3(0, -0.1f, 0));
    ground->transform().SetLocalScale(glm::vec3(60, 0.2f, 60));
    engine.RunFrame();
  }
  ~AbilityTest() override { LevelStatics::ResetAll(); }

  // The manager with its designer fields set before it is created; one
  // frame then runs (indicators and pools are made before it). Energy is
  // then put back to what `setup` left, so a case reads its own figures.
  AbilityManager* Manager(const std::function<void(AbilityManager&)>& setup = {}) {
    Object* o = engine.CreateObject("AbilityManager");
    o->SetActive(false);
    manager = o->AddComponent<AbilityManager>();
    if (setup) setup(*manager);
    const float energy = manager->energy;
    o->SetActive(true);
    engine.RunFrame();
    manager->energy = energy;
    return manager;
  }

  // The offered ability at index `i` of the active list.
  Ability& Offered(size_t i) { return *AbilityManager::GetActiveAbilityList().at(i); }

  glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }
  // Takes the target point on the ground under `world`.
  bool Aim(glm::vec3 world) { return AbilityManager::CheckTriggerPoint(Screen(world)); }

  // A still creep (no path) with `hp`, standing at `pos`.
  UnitCreep* CreepAt(glm::vec3 pos, float hp = 100) {
    UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
      u.HPAttribute.fullHPDefault = hp;
      u.valueMin = {0};
      u.valueMax = {0};
    }, "Creep");
    c->transform().SetPosition(pos);
    return c;
  }

  // A built, idle tower with `hp`, standing at `pos`.
  UnitTower* TowerAt(glm::vec3 pos, float hp = 100) {
    UnitTower* t = MakeUnit<UnitTower>(engine, [&](UnitTower& u) {
      u.type = UnitTower::_TowerType::Block;
      u.HPAttribute.fullHPDefault = hp;
    }, "Tower");
    t->transform().SetPosition(pos);
    t->built = true;
    engine.RunFrame();
    return t;
  }

  void SetGem(int value) { ResourceManager::GetResourceList().at(1).value = value; }

  void Run(double seconds) { RunSeconds(engine, seconds); }

  NeutralWorld neutral;
  TestContent content;
  Engine engine;
  ResourceManager* resources = nullptr;
  Camera* camera = nullptr;
  AbilityManager* manager = nullptr;
};

}  // namespace rd::test
