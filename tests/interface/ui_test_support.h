// Set-up shared by the default interface's suites: an engine on the shipped
// content with the headless GUI (800 x 480), input and host, and a level
// built in code as a scene builds it: a level controller with the shipped
// Gold (200) and Gem (50), pictures included, and 10 lives, a main camera looking straight down on the
// origin over a 4.5 x 4.5 build platform there, a straight path away from
// it, a spawn manager (round-based unless a case says otherwise) with two
// waves of a cheap creep template, a score manager, a build manager that
// knows the platform, an ability manager on the shipped catalogue, an ad
// engine and the interface. Fields of the managers and of the interface are
// set before their creation step through the setup hooks.
//
// Clicks go through GuiDriver at the rectangles the last frame recorded and
// act in the next frame; battlefield clicks go through the input at a world
// point's screen position. Nothing here decides a rule; it only builds.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_manager.h"
#include "ads/ad_engine.h"
#include "building/build_manager.h"
#include "interface/ui.h"
#include "level/control/game_control.h"
#include "level/control/score_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "paths/path_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/host/host_bridge_headless.h"
#include "platform/host/preferences.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd::test {

struct UiLevelSetup {
  std::function<void(GameControl&)> control;
  std::function<void(SpawnManager&)> spawner;
  std::function<void(BuildManager&)> builder;
  // Not set: the level has no ability manager.
  std::function<void(AbilityManager&)> abilities = [](AbilityManager&) {};
  bool score = true;  // a score manager in the level
  bool ads = true;    // an ad engine in the level
};

class UITest : public ::testing::Test {
 protected:
  using Call = CoreGui::Call;
  using Kind = CoreGui::CallKind;

  UITest() {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
  }
  ~UITest() override { LevelStatics::ResetAll(); }

  // The level without the interface; one frame runs (the managers' start).
  void Level(const UiLevelSetup& setup = {}) {
    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition(glm::vec3(0, 40, 0));
    cam->transform().LookAt(glm::vec3(0), glm::vec3(0, 0, 1));
    camera = cam->AddComponent<Camera>();
    camera->main = true;

    Object* level = engine.CreateObject("GameControl");
    level->SetActive(false);
    control = level->AddComponent<GameControl>();
    resources = level->AddComponent<ResourceManager>();
    level->AddComponent<LayerManager>();
    control->playerLife = 10;
    control->autoCreateOverlayCamera = false;
    if (setup.control) setup.control(*control);
    level->SetActive(true);
    // The shipped catalogue's kinds (Gold, Gem, with their pictures), with
    // this level's amounts.
    std::vector<Resource>& kinds = GameControl::GetResourceList();
    EXPECT_EQ(kinds.size(), 2u);
    if (kinds.size() == 2) {
      kinds[0].value = 200;
      kinds[1].value = 50;
    }

    platform = engine.CreatePrimitive(PrimitiveKind::Cube, "Platform");
    platform->SetLayer(LayerManager::LayerPlatform());
    platform->transform().SetLocalScale(glm::vec3(4.5f, 0.2f, 4.5f));

    Object* start = engine.CreateObject("Start");
    start->transform().SetPosition(glm::vec3(-20, 0, 12));
    Object* end = engine.CreateObject("End");
    end->transform().SetPosition(glm::vec3(20, 0, 12));
    Object* pathObject = engine.CreateObject("Path");
    pathObject->SetActive(false);
    path = pathObject->AddComponent<PathTD>();
    path->waypoints = {start, end};
    path->generatePathObject = false;
    pathObject->SetActive(true);

    // A dormant template, as a prefab is: spawns are copies of it.
    creep = engine.CreateObject("CheapCreep");
    creep->SetActive(false);
    UnitCreep* unit = creep->AddComponent<UnitCreep>();
    unit->HPAttribute.fullHPDefault = 5;
    unit->moveSpeed = 2;

    Object* spawnObject = engine.CreateObject("SpawnManager");
    spawnObject->SetActive(false);
    spawner = spawnObject->AddComponent<SpawnManager>();
    spawner->spawnMode = _SpawnMode::RoundBased;
    spawner->defaultPath = path;
    spawner->waves = std::vector<Wave>(2);
    for (size_t i = 0; i < spawner->waves.size(); ++i) {
      Wave& w = spawner->waves[i];
      w.subWaves = std::vector<SubWave>(1);
      w.subWaves[0].unit = creep;
      w.subWaves[0].count = static_cast<int>(i) + 2;
      w.subWaves[0].interval = 1;
    }
    if (setup.spawner) setup.spawner(*spawner);
    spawnObject->SetActive(true);

    if (setup.score) {
      Object* o = engine.CreateObject("ScoreManager");
      score = o->AddComponent<ScoreManager>();
    }

    Object* buildObject = engine.CreateObject("BuildManager");
    buildObject->SetActive(false);
    builder = buildObject->AddComponent<BuildManager>();
    builder->platforms = {platform};
    if (setup.builder) setup.builder(*builder);
    buildObject->SetActive(true);

    if (setup.abilities) {
      Object* o = engine.CreateObject("AbilityManager");
      o->SetActive(false);
      abilities = o->AddComponent<AbilityManager>();
      setup.abilities(*abilities);
      o->SetActive(true);
    }
    if (setup.ads) ads = engine.CreateObject("AdEngine")->AddComponent<AdEngine>();
    engine.RunFrame();
  }

  // The interface with its fields set before it is created, then one frame
  // (its start) and another (its first controls take presses from then).
  UI* Interface(const std::function<void(UI&)>& setup = {}) {
    Object* o = engine.CreateObject("Interface");
    o->SetActive(false);
    ui = o->AddComponent<UI>();
    if (setup) setup(*ui);
    o->SetActive(true);
    Frames(2);
    return ui;
  }

  // The whole level and its interface.
  UI* Start(const UiLevelSetup& level = {}, const std::function<void(UI&)>& setup = {}) {
    Level(level);
    return Interface(setup);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // Frames for `seconds` of real time at 1/60 s each.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

  // A click on `control` of the last frame, acted on in the next one.
  bool Click(const Call* control) {
    if (!control || !driver.Click(control)) return false;
    engine.RunFrame();
    return true;
  }
  bool Click(std::string_view text) { return Click(gui().FindButton(text)); }
  // A primary press and release at a screen point (bottom-left origin),
  // through the input as the mouse gives it; acted on in the next frame.
  void ClickScreen(glm::vec2 screen, PointerButton button = PointerButton::Primary) {
    input().Click(screen, button);
    engine.RunFrame();
  }
  // A click at a GUI point (top-left origin).
  void ClickGui(glm::vec2 guiPoint) { ClickScreen(driver.ToScreen(guiPoint)); }
  glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }

  HeadlessGui& gui() { return dynamic_cast<HeadlessGui&>(engine.gui()); }
  HeadlessInput& input() { return dynamic_cast<HeadlessInput&>(engine.input()); }
  HeadlessHostBridge& host() { return dynamic_cast<HeadlessHostBridge&>(engine.host()); }

  // The last frame's calls of `kind` showing exactly `text`.
  std::vector<const Call*> All(Kind kind, std::string_view text) {
    std::vector<const Call*> out;
    for (const Call* c : gui().FindAll(kind))
      if (c->text == text) out.push_back(c);
    return out;
  }
  // The last frame's labels showing `text`, in draw order.
  std::vector<const Call*> Labels(std::string_view text) { return All(Kind::Label, text); }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  GuiDriver driver{dynamic_cast<HeadlessGui&>(engine.gui()), dynamic_cast<HeadlessInput&>(engine.input())};
  Camera* camera = nullptr;
  GameControl* control = nullptr;
  ResourceManager* resources = nullptr;
  Object* platform = nullptr;
  PathTD* path = nullptr;
  Object* creep = nullptr;
  SpawnManager* spawner = nullptr;
  ScoreManager* score = nullptr;
  BuildManager* builder = nullptr;
  AbilityManager* abilities = nullptr;
  AdEngine* ads = nullptr;
  UI* ui = nullptr;
};

}  // namespace rd::test
