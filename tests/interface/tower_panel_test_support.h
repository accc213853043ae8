// Set-up for the tower panel and keyboard suites: an engine on the shipped
// content with the headless GUI and input, a level with two resource kinds
// (Gold 200, Gem 50, no pictures), the interface object with its own pass
// switched off, and a pass component that runs exactly the parts under test
// (the keys every step, the panel every GUI pass while a tower is
// selected), so a suite sees the panel alone and sets the interface's
// fields by hand. Towers come two ways: standing ones (an inactive object,
// figures set in place, nothing runs) for layout and text, and real ones
// (initialised as the build manager does, their routines running) for
// upgrades and sales. Clicks go through GuiDriver, at the rectangles the
// last frame recorded.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "interface/ui.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"
#include "support/level_resources.h"
#include "units/unit_tower.h"

namespace rd::test {

// Registered in ui_tower_panel_test.cpp (one test program holds both suites).
class TowerPanelPass final : public Component {
  RD_COMPONENT(TowerPanelPass)
 public:
  UI* ui = nullptr;
  bool keys = true;
  bool panel = true;
  bool field = false;  // a text field drawn every pass, for the focus rule
  std::string fieldText;

 protected:
  void OnFrame() override {
    if (ui && keys) ui->HandleKeys();
  }
  void OnGui() override {
    if (ui && panel && ui->currentSelectedTower.get()) ui->SelectedTowerUI();
    if (field) fieldText = object().engine()->gui().TextField(Rect{10, 200, 120, 30}, fieldText);
  }
};

// A turret that shows nothing but what a case sets: no damage, cooldown,
// area, stun, critical, dot, slow or instant kill.
inline void Plain(UnitTower& t) {
  t.type = UnitTower::_TowerType::TurretTower;
  t.damageMin = t.damageMax = 0;
  t.cooldown = 0;
  t.aoeRadius = 0;
  t.stun = Stun{};
  t.crit = Critical{};
  t.dot.modifier1 = 0;
  t.slow.duration = 0;
  t.instantKill.chance = 0;
}

class TowerPanelTest : public ::testing::Test {
 protected:
  using Call = CoreGui::Call;
  using Kind = CoreGui::CallKind;
  using Setup = std::function<void(UnitTower&)>;

  TowerPanelTest() {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    Object* level = engine.CreateObject("Level");
    resources = test::AddLevelResources(*level, {{"Gold", 200}, {"Gem", 50}});

    ui = engine.CreateObject("Interface")->AddComponent<UI>();
    ui->SetEnabled(false);
    UI::ui = ui;
    pass = engine.CreateObject("Pass")->AddComponent<TowerPanelPass>();
    pass->ui = ui;
  }
  ~TowerPanelTest() override {
    ObjectPoolManager::ClearAll();
    LevelStatics::ResetAll();
    for (Event<UnitTower&>* e : {&UnitTower::onBuildStartedE, &UnitTower::onBuildCompleteE, &UnitTower::onSellStartedE,
                                 &UnitTower::onDestroyE, &UnitTower::onTowerSelectedE})
      e->Clear();
  }

  // A built level-1 turret of cap 3 on an inactive object, then `setup`.
  UnitTower* Standing(const Setup& setup = {}) {
    Object* o = engine.CreateObject("Tower");
    o->SetActive(false);
    UnitTower* t = o->AddComponent<UnitTower>();
    Plain(*t);
    t->unitName = "Bolt";
    t->description = "Shoots.";
    t->built = true;
    t->level = 1;
    t->levelCap = 3;
    if (setup) setup(*t);
    return t;
  }

  // Costs (11, 5) to build, (20, 3) to reach level 2, (30, 0) level 3;
  // each step takes half a second.
  static void Levels(UnitTower& u) {
    u.levelCap = 3;
    u.baseStat.costs = {11, 5};
    u.baseStat.buildDuration = 0.5f;
    u.upgradeStat.assign(2, TowerStat{});
    u.upgradeStat[0].costs = {20, 3};
    u.upgradeStat[1].costs = {30, 0};
    for (TowerStat& s : u.upgradeStat) s.buildDuration = 0.5f;
    u.upgradeStatAlt1 = u.upgradeStat;
    u.animateTurret = UnitTower::_TurretAni::None;
  }

  // A tower placed as the build manager places it, run until built.
  UnitTower* Real(const Setup& setup = {}) {
    Object* o = engine.CreateObject("Tower");
    o->SetActive(false);
    UnitTower* t = o->AddComponent<UnitTower>();
    t->unitName = "Bolt";
    Levels(*t);
    if (setup) setup(*t);
    o->SetActive(true);
    engine.RunFrame();
    t->InitTower(1);
    for (int i = 0; i < 600 && !t->IsBuilt(); ++i) engine.RunFrame();
    EXPECT_TRUE(t->IsBuilt());
    return t;
  }

  // Selects `t` and runs two frames: one draws the panel, the next lets its
  // controls take presses.
  void Select(UnitTower* t) {
    ui->currentSelectedTower = t;
    engine.RunFrame();
    engine.RunFrame();
  }

  // The panel at its full height: the button row at 90 H / 480 + 405, where it
  // fits from about 536 pixels up (smaller screens lift it).
  void TallScreen() { gui().SetScreenSize(1600, 960); }

  // A click on `control` of the last frame, acted on in the next one.
  bool Click(const Call* control) {
    if (!control || !driver.Click(control)) return false;
    engine.RunFrame();
    return true;
  }
  bool Click(std::string_view text) { return Click(gui().FindButton(text)); }
  // The pointer over `control`, and a frame drawn with it there.
  void Hover(const Call* control) {
    ASSERT_NE(control, nullptr);
    driver.MoveTo(glm::vec2(control->visible.x + control->visible.w / 2, control->visible.y + control->visible.h / 2));
    engine.RunFrame();
  }

  HeadlessGui& gui() { return dynamic_cast<HeadlessGui&>(engine.gui()); }
  HeadlessInput& input() { return dynamic_cast<HeadlessInput&>(engine.input()); }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  GuiDriver driver{dynamic_cast<HeadlessGui&>(engine.gui()), dynamic_cast<HeadlessInput&>(engine.input())};
  ResourceManager* resources = nullptr;
  UI* ui = nullptr;
  TowerPanelPass* pass = nullptr;
};

}  // namespace rd::test
