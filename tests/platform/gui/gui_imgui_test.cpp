// The ImGui GUI backend's control behaviour, driven by injected pointer
// events: which control a press goes to, when a click is reported, holds and
// drags. Needs a GL context for ImGui's device objects (a hidden window, as
// in desktop_render_test.cpp); skipped without one.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/gl_test_window.h"

#include "platform/gui/gui_imgui.h"
#include "platform/input/input_headless.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr Rect kButton{20, 20, 100, 40};

class ImGuiGuiTest : public testing::Test {
 protected:
  // One hidden window for the suite, alive from its first test to its end.
  static void SetUpTestSuite() {
    window_ = test::OpenTestWindow(kWidth, kHeight, &openError_).release();
  }
  static void TearDownTestSuite() {
    test::CloseTestWindow(window_);
  }

  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no OpenGL 3.3 context here: " << openError_;
    renderer_ = std::make_unique<GlRenderer>(*window_);
    gui_ = std::make_unique<ImGuiGui>(*window_, *renderer_, input_);
  }

  // A GUI point as the pointer's screen position (bottom-left origin).
  glm::vec2 Screen(glm::vec2 gui) const { return {gui.x, gui_->ScreenHeight() - gui.y}; }

  // One frame of the game's loop: input, then the GUI pass.
  void Frame(const std::function<void(Gui&)>& pass) {
    input_.BeginFrame();
    gui_->BeginFrame();
    pass(*gui_);
    gui_->EndFrame();
  }

  static DesktopWindow* window_;
  static std::string openError_;
  HeadlessInput input_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<ImGuiGui> gui_;
};

DesktopWindow* ImGuiGuiTest::window_ = nullptr;
std::string ImGuiGuiTest::openError_;

TEST_F(ImGuiGuiTest, ButtonClicksWhenPressedAndReleasedOverIt) {
  struct Case {
    const char* what;
    glm::vec2 press, release;  // GUI points
    bool sameFrame;            // press and release between the same two frames
    bool clicks;
  };
  const Case cases[] = {
      {"press and release inside", {50, 40}, {60, 45}, false, true},
      {"a tap within one frame", {50, 40}, {50, 40}, true, true},
      {"released outside", {50, 40}, {200, 200}, false, false},
      {"pressed outside, released inside", {200, 200}, {50, 40}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int clicks = 0;
    auto pass = [&](Gui& g) { clicks += g.Button(kButton, "Build") ? 1 : 0; };
    input_.MovePointer(Screen(c.press));
    input_.PressButton(PointerButton::Primary);
    if (!c.sameFrame) Frame(pass);
    input_.MovePointer(Screen(c.release));
    input_.ReleaseButton(PointerButton::Primary);
    for (int i = 0; i < 3; ++i) Frame(pass);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
  }
}

TEST_F(ImGuiGuiTest, PressGoesToTheLowestDepthEvenWhenDrawnLater) {
  int under = 0, over = 0;
  auto pass = [&](Gui& g) {
    g.SetDepth(1);
    under += g.Button(kButton, "Under") ? 1 : 0;
    g.SetDepth(0);
    over += g.Button(kButton, "Over") ? 1 : 0;
  };
  input_.Click(Screen({50, 40}));
  for (int i = 0; i < 3; ++i) Frame(pass);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
}

TEST_F(ImGuiGuiTest, HeldControlsFollowThePointerUntilReleased) {
  int repeats = 0;
  float value = 0;
  const Rect slider{20, 100, 212, 20};  // 12 px thumb: 200 px of travel from x = 26
  auto pass = [&](Gui& g) {
    repeats += g.RepeatButton(kButton, "+") ? 1 : 0;
    value = g.HorizontalSlider(slider, value, 0, 10);
  };
  input_.MovePointer(Screen({50, 40}));
  input_.PressButton(PointerButton::Primary);
  for (int i = 0; i < 5; ++i) Frame(pass);  // the first frame decides the press
  input_.ReleaseButton(PointerButton::Primary);
  Frame(pass);
  Frame(pass);
  EXPECT_EQ(repeats, 5);  // four held frames and the frame of the release

  // A drag that leaves the slider still moves it, clamped to the end.
  input_.MovePointer(Screen({76, 110}));
  input_.PressButton(PointerButton::Primary);
  Frame(pass);
  Frame(pass);
  EXPECT_FLOAT_EQ(value, 2.5f);
  input_.MovePointer(Screen({300, 200}));
  Frame(pass);
  EXPECT_FLOAT_EQ(value, 10);
  input_.ReleaseButton(PointerButton::Primary);
  Frame(pass);
  input_.MovePointer(Screen({26, 110}));
  Frame(pass);
  EXPECT_FLOAT_EQ(value, 10) << "a released slider ignores the pointer";
  EXPECT_EQ(repeats, 5);
}

TEST_F(ImGuiGuiTest, ScrollViewScrollsWithTheWheelOnlyWhileHovered) {
  glm::vec2 scroll(0.0f);
  auto pass = [&](Gui& g) {
    scroll = g.BeginScrollView(Rect{0, 0, 100, 100}, scroll, Rect{0, 0, 100, 300});
    g.EndScrollView();
  };
  input_.MovePointer(Screen({50, 50}));
  input_.Scroll({0, -2});  // two notches down
  Frame(pass);
  EXPECT_FLOAT_EQ(scroll.y, 80);
  input_.Scroll({0, -100});
  Frame(pass);
  EXPECT_FLOAT_EQ(scroll.y, 200) << "clamped to content height minus view height";
  input_.MovePointer(Screen({200, 50}));
  input_.Scroll({0, 3});
  Frame(pass);
  EXPECT_FLOAT_EQ(scroll.y, 200);
}

TEST_F(ImGuiGuiTest, ATextFieldTypesOnlyWhileFocusedAndEnterOrAPressElsewhereEndsIt) {
  std::string name = "Ann";
  bool changed = false;
  auto pass = [&](Gui& g) {
    name = g.TextField(Rect{20, 20, 150, 30}, name, 6);
    changed = g.changed();
  };
  input_.TypeText("x");  // nothing has the focus yet
  Frame(pass);
  EXPECT_EQ(name, "Ann");
  EXPECT_FALSE(gui_->TextFocused());

  input_.Click(Screen({50, 35}));
  Frame(pass);  // the press gives the focus from the next frame on
  EXPECT_TRUE(gui_->TextFocused());
  input_.TypeText("e\bie-Jo");
  Frame(pass);
  EXPECT_EQ(name, "Annie-");  // cut at six
  EXPECT_TRUE(changed);
  Frame(pass);
  EXPECT_FALSE(changed);

  input_.TypeText("\b\n");
  Frame(pass);
  EXPECT_EQ(name, "Annie");
  EXPECT_FALSE(gui_->TextFocused());
  input_.TypeText("z");
  Frame(pass);
  EXPECT_EQ(name, "Annie");

  // A press elsewhere takes the focus away too.
  input_.Click(Screen({50, 35}));
  Frame(pass);
  EXPECT_TRUE(gui_->TextFocused());
  input_.Click(Screen({300, 200}));
  Frame(pass);
  EXPECT_FALSE(gui_->TextFocused());
}

TEST_F(ImGuiGuiTest, DraggingASliderSetsChangedAndASoftwareCursorHidesTheSystemOne) {
  float value = 0;
  bool changed = false;
  auto pass = [&](Gui& g) {
    value = g.VerticalSlider(Rect{20, 20, 20, 212}, value, 0, 1);
    changed = g.changed();
  };
  Frame(pass);
  EXPECT_FALSE(changed);
  input_.MovePointer(Screen({30, 126}));  // the middle of the travel
  input_.PressButton(PointerButton::Primary);
  Frame(pass);
  Frame(pass);
  EXPECT_NEAR(value, 0.5f, 1e-3);
  EXPECT_TRUE(changed);
  input_.ReleaseButton(PointerButton::Primary);
  Frame(pass);
  Frame(pass);
  EXPECT_FALSE(changed);

  const Texture* white = renderer_->LoadTexture(std::filesystem::path(REDOUBT_CONTENT_DIR) / "ui/sprites/white.png",
                                                "cursor-white", nullptr);
  ASSERT_NE(white, nullptr);
  gui_->SetCursor(GuiCursor{white->id, glm::vec2(30, 30), glm::vec2(0.5f)});
  Frame(pass);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  gui_->SetCursor(GuiCursor{});
  Frame(pass);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(ImGuiGuiTest, AResizedWindowReachesTheGuiAndTheRenderer) {
  window_->SetSize({kWidth + 80, kHeight + 40});
  window_->PollEvents();
  EXPECT_EQ(gui_->ScreenWidth(), static_cast<float>(window_->DrawableSize().x));
  EXPECT_EQ(renderer_->ScreenSize(), window_->DrawableSize());
  EXPECT_EQ(window_->DrawableSize().x, kWidth + 80);
  window_->SetSize({kWidth, kHeight});
  window_->PollEvents();
  EXPECT_EQ(gui_->ScreenHeight(), static_cast<float>(kHeight));
}

}  // namespace
}  // namespace rd
