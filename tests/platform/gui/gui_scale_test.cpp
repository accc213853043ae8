// The GUI scale: a 1600 x 960 window at scale 2 is an 800 x 480 logical
// screen, where controls are laid out, clicked and hit-tested in GUI pixels
// while the pointer stays physical.
#include <gtest/gtest.h>

#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"

namespace rd {
namespace {

using Kind = CoreGui::CallKind;

struct Rig {
  HeadlessInput input;
  HeadlessGui gui;
  GuiDriver driver{gui, input};
  int clicks = 0;
  float volume = 0.2f;
  glm::vec2 scroll{0.0f};

  explicit Rig(float scale) {
    gui.ReadInputFrom(&input);
    gui.SetScreenSize(1600, 960);
    gui.SetScale(scale);
  }
  void Frame() {
    input.BeginFrame();
    gui.BeginFrame();
    if (gui.Button({600, 400, 100, 40}, "Upgrade")) ++clicks;
    volume = gui.HorizontalSlider({100, 100, 200, 20}, volume, 0, 1);
    // A list in a group and a scroll view: offsets and clips are logical too.
    gui.BeginGroup({400, 200, 300, 150});
    scroll = gui.BeginScrollView({0, 0, 300, 100}, scroll, {0, 0, 280, 400});
    gui.Button({10, 150, 100, 30}, "Deep");
    gui.EndScrollView();
    gui.EndGroup();
    gui.EndFrame();
  }
};

TEST(GuiScaleTest, ScaleTwoHalvesTheLogicalScreen) {
  Rig rig(2);
  EXPECT_EQ(rig.gui.ScreenWidth(), 800);
  EXPECT_EQ(rig.gui.ScreenHeight(), 480);
  rig.gui.SetScale(1.5f);
  EXPECT_FLOAT_EQ(rig.gui.ScreenWidth(), 1600 / 1.5f);
  rig.gui.SetScale(3);  // out of range: held to 2
  EXPECT_EQ(rig.gui.Scale(), 2);
  rig.gui.SetScale(0.5f);
  EXPECT_EQ(rig.gui.Scale(), 1);
}

TEST(GuiScaleTest, TheDriverClicksALogicalRectangleThroughDoubledPointerEvents) {
  Rig rig(2);
  rig.Frame();
  rig.Frame();
  const CoreGui::Call* button = rig.gui.FindButton("Upgrade");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->screen, (Rect{600, 400, 100, 40}));  // recorded as laid out
  EXPECT_EQ(rig.driver.ToScreen({650, 420}), glm::vec2(1300, 120));
  ASSERT_TRUE(rig.driver.Click("Upgrade"));
  rig.Frame();
  EXPECT_EQ(rig.clicks, 1);
  EXPECT_EQ(rig.input.PointerPosition(), glm::vec2(1300, 120));
}

TEST(GuiScaleTest, ARawPointerAtTheDoubledPointClicksAndTheUndoubledOneMisses) {
  Rig rig(2);
  rig.Frame();
  // The button's middle (650, 420) in GUI pixels is (1300, 2 * (480 - 420))
  // physically, origin bottom-left.
  rig.input.Click({1300, 120}, PointerButton::Primary);
  rig.Frame();
  EXPECT_EQ(rig.clicks, 1);
  // Where the button would be at scale 1 is empty sky at scale 2.
  rig.input.Click({650, 960 - 420}, PointerButton::Primary);
  rig.Frame();
  EXPECT_EQ(rig.clicks, 1);
}

TEST(GuiScaleTest, ControlAtAnswersAtThePointerDividedByTheScale) {
  Rig rig(2);
  rig.Frame();
  EXPECT_TRUE(rig.gui.ControlAt(rig.gui.PointerToGui({1300, 120})));
  EXPECT_EQ(rig.gui.PointerToGui({1300, 120}), glm::vec2(650, 420));
  EXPECT_FALSE(rig.gui.ControlAt(rig.gui.PointerToGui({650, 540})));
  // The scroll view clips its content in logical pixels: "Deep" lies below
  // the view (its top at 200 + 150 = 350 > 200 + 100) and takes no press.
  EXPECT_FALSE(rig.gui.ControlAt({460, 365}));
  const CoreGui::Call* deep = rig.gui.FindButton("Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->visible.h, 0);
}

TEST(GuiScaleTest, TheSliderFollowsTheScaledPointer) {
  Rig rig(2);
  rig.Frame();
  ASSERT_TRUE(rig.driver.SetSlider(0, 0.75f));
  rig.Frame();
  EXPECT_NEAR(rig.volume, 0.75f, 1e-4);
}

TEST(GuiScaleTest, ScrollingAndTheScrolledContentWorkInLogicalPixels) {
  Rig rig(2);
  rig.Frame();
  rig.input.MovePointer(rig.driver.ToScreen({550, 250}));
  rig.input.Scroll({0, -2});  // two notches down
  rig.Frame();
  EXPECT_EQ(rig.scroll.y, 2 * CoreGui::kScrollStep);
  rig.Frame();
  const CoreGui::Call* deep = rig.gui.FindButton("Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->screen, (Rect{410, 270, 100, 30}));
  ASSERT_TRUE(rig.driver.Click(deep));
  rig.Frame();
  EXPECT_EQ(rig.input.PointerPosition(), glm::vec2(920, 2 * (480 - 285)));
}

TEST(GuiScaleTest, TextMeasuresTheSameInLogicalPixelsAtEveryScale) {
  HeadlessGui one, two;
  two.SetScale(2);
  const GuiStyle& style = one.Skin().button;
  const GuiContent text("Upgrade tower (125)");
  EXPECT_EQ(one.CalcSize(text, style), two.CalcSize(text, style));
  EXPECT_EQ(one.CalcHeight(text, style, 60), two.CalcHeight(text, style, 60));
}

}  // namespace
}  // namespace rd
