// Set-up for the perk window suites: an engine on the shipped content with
// the headless GUI and input, a level with two resource kinds (Gold 200,
// Gem 50) and no pictures, the scenes' orbit camera, a perk manager started
// as a level starts it whose catalogue is then replaced by records built by
// hand, and the window made as a scene makes it (fields set before its
// creation, one frame to start it). Clicks go through GuiDriver, at the
// rectangles the last frame recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/orbit_camera.h"
#include "interface/ui_perk.h"
#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"
#include "perks/perk.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"
#include "support/level_resources.h"

namespace rd::test {

// An offered, locked perk with no cost and no effect worth a tower.
inline Perk WindowPerk(std::string name) {
  Perk p;
  p.name = std::move(name);
  p.desp = "About " + p.name;
  p.type = _PerkType::TowerBuffHP;
  p.value = {0.1f};
  p.costs = {0, 0};
  return p;
}

class UIPerkTest : public ::testing::Test {
 protected:
  using Call = CoreGui::Call;

  UIPerkTest() {
    LevelStatics::ResetAll();
    Object* level = engine.CreateObject("Level");
    resources = test::AddLevelResources(*level, {{"Gold", 200}, {"Gem", 50}});
    camera = engine.CreateObject("Main Camera")->AddComponent<OrbitCamera>();
  }
  ~UIPerkTest() override { LevelStatics::ResetAll(); }

  // A perk manager whose catalogue, after its start, is `catalogue`.
  void Perks(std::vector<Perk> catalogue) {
    perks = engine.CreateObject("PerkManager")->AddComponent<PerkManager>();
    engine.RunFrame();
    perks->allPerkList = std::move(catalogue);
  }

  // The window with its fields set before it is created, then one frame
  // (its start) and another (its first controls take presses from then).
  UIPerk* Window(const std::function<void(UIPerk&)>& setup = {}) {
    Object* o = engine.CreateObject("PerkWindow");
    o->SetActive(false);
    window = o->AddComponent<UIPerk>();
    if (setup) setup(*window);
    o->SetActive(true);
    engine.RunFrame();
    engine.RunFrame();
    return window;
  }

  // A click on `control` of the last frame, acted on in the next one.
  bool Click(const Call* control) {
    if (!control || !driver.Click(control)) return false;
    engine.RunFrame();
    return true;
  }
  bool Click(std::string_view text) { return Click(gui().FindButton(text)); }
  // Opens the window and runs one more frame so its controls take presses.
  void Open() {
    ASSERT_TRUE(Click("Perk\nMenu"));
    engine.RunFrame();
  }

  HeadlessGui& gui() { return dynamic_cast<HeadlessGui&>(engine.gui()); }

  // The list's cells: the only buttons without text, in draw order.
  std::vector<const Call*> Cells() {
    std::vector<const Call*> out;
    for (const Call* c : gui().FindAll(CoreGui::CallKind::Button))
      if (c->text.empty()) out.push_back(c);
    return out;
  }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  GuiDriver driver{dynamic_cast<HeadlessGui&>(engine.gui()), dynamic_cast<HeadlessInput&>(engine.input())};
  ResourceManager* resources = nullptr;
  OrbitCamera* camera = nullptr;
  PerkManager* perks = nullptr;
  UIPerk* window = nullptr;
};

}  // namespace rd::test
