// The level interface as a player sees it, in committed pictures: the game's
// own building player plays each level in-process (level_autoplay.h, as
// --autoplay does), the world is drawn by the GL renderer and the interface
// by the desktop GUI backend into a hidden 800 x 480 window (Mesa's software
// rasteriser without a display), and the screens a player meets are reached
// by pointer and key input only: a tower clicked on the field, a build point
// clicked, the perk button, Escape. Each frame is compared with a picture
// under tests/platform/data/golden/ with the tolerance of the other pictures
// (tests/platform/golden_compare.h).
//
// To accept a deliberate change, regenerate them with
//   REDOUBT_UPDATE_GOLDENS=1 ./apps_tests --gtest_filter='InterfaceGolden*'
// and look at every new PNG before committing it.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "apps/redoubt/level_autoplay.h"
#include "platform/gl_test_window.h"
#include "platform/golden_compare.h"

#include "building/build_manager.h"
#include "interface/ui.h"
#include "level/control/game_control.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_imgui.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"
#include "platform/render/render_gl.h"
#include "paths/platform_td.h"
#include "platform/input/input.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

constexpr int kWidth = 800, kHeight = 480;

class InterfaceGolden : public testing::Test {
 public:
  static void SetUpTestSuite() { window_ = test::OpenTestWindow(kWidth, kHeight, &openError_).release(); }
  static void TearDownTestSuite() { test::CloseTestWindow(window_); }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no OpenGL context can be made here: " << openError_;
  }

 protected:
  // A level with the desktop renderer and GUI, the input scripted.
  void Open(const std::string& scene) {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    o.seed = 1;
    engine_ = std::make_unique<Engine>(o);
    auto input = std::make_unique<HeadlessInput>();
    input_ = input.get();
    engine_->SetInput(std::move(input));
    auto r = std::make_unique<GlRenderer>(*window_);
    gl_ = r.get();
    engine_->SetRenderer(std::move(r));
    auto gui = std::make_unique<ImGuiGui>(*window_, *gl_, *input_);
    imgui_ = gui.get();
    engine_->SetGui(std::move(gui));
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(scene, &error)) << error;
  }

  // Frames without drawing: Render changes no state, so the run is the one
  // --autoplay plays.
  void Play(LevelAutoplay& player, int frames) {
    for (int f = 0; f < frames; ++f) {
      engine_->Simulate();
      player.AfterFrame();
    }
  }
  void Frames(int n) {
    for (int f = 0; f < n; ++f) engine_->Simulate();
  }

  void ExpectPicture(const std::string& golden) {
    engine_->Render();
    imgui_->Present();
    test::ExpectMatchesGolden(test::ReadFrame(*gl_), golden);
  }

  // Where a world point shows, as the pointer's screen position (origin
  // bottom-left).
  glm::vec2 OnScreen(glm::vec3 world) const {
    const Camera* cam = engine_->MainCamera();
    return glm::vec2(cam->WorldToScreenPoint(world));
  }

  // The click acts in the next frame; the picture shows the frame after,
  // whose GUI pass drew what the click opened.
  void ClickScreen(glm::vec2 p) {
    input_->Click(p);
    Frames(2);
  }
  void Click(std::string_view text) {
    ASSERT_TRUE(Driver().Click(text)) << text;
    Frames(2);
  }

  GuiDriver Driver() { return GuiDriver(*imgui_, *input_); }

  UnitTower* AnyBuiltTower() const {
    for (UnitTower* t : engine_->FindComponents<UnitTower>())
      if (t->IsBuilt() && !t->object().IsPendingDestroy() && t->object().activeInHierarchy()) return t;
    return nullptr;
  }

  std::unique_ptr<Engine> engine_;
  HeadlessInput* input_ = nullptr;
  GlRenderer* gl_ = nullptr;
  ImGuiGui* imgui_ = nullptr;

  static DesktopWindow* window_;
  static std::string openError_;
};

DesktopWindow* InterfaceGolden::window_ = nullptr;
std::string InterfaceGolden::openError_;

// 45 game seconds into the first level, in the fifth wave: the HUD along the
// top (life 20, "Wave: 5 / 12", the score, Spawn, Timex3 and the pause
// button in their frames), the wave preview on the left, the energy and the
// ability bar under the labels, the resource bar along the bottom with the
// gold and gem counts, the perk button in the corner; on the field the
// towers the player built beside the bends, shooting into the column of
// creeps on the road. Then, on the same run, the screens a click reaches.
TEST_F(InterfaceGolden, TheFirstLevelAndTheScreensAClickOpens) {
  Open("ExLinearSinglePathUI");
  LevelAutoplay player(*engine_, false, true, 1);
  Play(player, 2700);
  ExpectPicture("ui_linear_battle_frame2700");

  // A built tower clicked on the field: the panel on the right with its
  // name, level, figures, targeting rows and Upgrade / Sell.
  UnitTower* tower = AnyBuiltTower();
  ASSERT_NE(tower, nullptr);
  ClickScreen(OnScreen(tower->transform().position()));
  ASSERT_EQ(UI::ui->currentSelectedTower.get(), tower);
  ExpectPicture("ui_tower_panel");

  // Escape: the pause menu in the middle, the spawn and time-scale buttons
  // gone, "II" still there.
  input_->TapKey(Key::Escape);
  Frames(2);
  ASSERT_TRUE(UI::ui->paused);
  ExpectPicture("ui_pause_menu");
  Click("Option");
  ASSERT_TRUE(UI::ui->option);
  ExpectPicture("ui_options_page");
  Click("Back");
  input_->TapKey(Key::Escape);
  Frames(2);
  ASSERT_FALSE(UI::ui->paused);

  // An empty build point clicked: the pie of the towers it offers around
  // it, with "X" below.
  bool opened = false;
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms) {
    if (!p) continue;
    ClickScreen(OnScreen(p->transform().position()));
    if ((opened = UI::ui->buildMenu)) break;
  }
  ASSERT_TRUE(opened) << "no empty build point could be clicked";
  ExpectPicture("ui_build_menu");
  Click("X");

  // The perk button: the perk window over the field.
  Click("Perk\nMenu");
  ExpectPicture("ui_perk_window");
}

// The first level played by a player who never builds: lost in the seventh
// wave. The game-over screen in the middle with "Level Lost" in red and the
// "Restart Level" and "Main Menu" buttons.
TEST_F(InterfaceGolden, TheGameOverScreen) {
  Open("ExLinearSinglePathUI");
  LevelAutoplay player(*engine_, false, false, 1);
  for (int f = 0; f < 6000 && GameControl::gameState != _GameState::Ended; ++f) {
    engine_->Simulate();
    player.AfterFrame();
  }
  ASSERT_EQ(GameControl::gameState, _GameState::Ended);
  Frames(3);
  ExpectPicture("ui_game_over");
}

// The maze level 50 game seconds in: the drag-and-drop bar of every tower
// along the bottom above the resource bar, the towers and barricades on the
// floor, creeps walking the route between them.
TEST_F(InterfaceGolden, TheMazeLevelInBattle) {
  Open("ExMazeMultiPath&PlatformUI");
  LevelAutoplay player(*engine_, false, true, 1);
  Play(player, 3000);
  ExpectPicture("ui_maze_battle_frame3000");
}

// The endless level 50 game seconds in: the HUD with the next-wave
// countdown and the score at 400.
TEST_F(InterfaceGolden, TheEndlessLevelInBattle) {
  Open("ExLinearEndlessUI");
  LevelAutoplay player(*engine_, false, true, 1);
  Play(player, 3000);
  ExpectPicture("ui_endless_battle_frame3000");
}

}  // namespace
}  // namespace rd
