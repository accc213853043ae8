#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/gui/gui_skin_loader.h"
#include "platform/input/input_headless.h"

namespace rd {

// Readable rectangles in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

using Kind = CoreGui::CallKind;

// A GUI, the input it reads and a driver aiming at it: what the engine wires,
// without the engine. Frame runs one frame as the engine orders it, input
// first.
struct Rig {
  HeadlessInput input;
  HeadlessGui gui;
  GuiDriver driver{gui, input};

  Rig() { gui.ReadInputFrom(&input); }

  template <typename Draw>
  void Frame(Draw&& draw) {
    input.BeginFrame();
    gui.BeginFrame();
    draw();
    gui.EndFrame();
  }
};

// One GUI pass of a small HUD: a panel, two buttons with the same caption, a
// pause button and a volume slider.
struct Hud {
  int spawnPressed = 0;
  int secondSpawnPressed = 0;
  int pausePressed = 0;
  float volume = 0.7f;

  void Draw(Gui& gui) {
    gui.Box({670, 7, 125, 41}, "");
    if (gui.Button({585, 10, 70, 35}, "Spawn")) ++spawnPressed;
    if (gui.Button({585, 60, 70, 35}, "Spawn")) ++secondSpawnPressed;
    if (gui.Button({755, 10, 35, 35}, "II")) ++pausePressed;
    volume = gui.HorizontalSlider({340, 223, 120, 30}, volume, 0, 1);
  }
};

TEST(HeadlessGuiTest, RecordsEachCallWithItsRectTextAndStyle) {
  HeadlessGui gui;
  GuiStyle bold = gui.Skin().label;
  bold.fontSize = 20;
  bold.fontStyle = FontStyle::Bold;
  gui.BeginFrame();
  gui.Label({12, 10, 100, 30}, "Life: 20", &bold);
  gui.Box({0, 0, 10, 10}, "panel");
  gui.EndFrame();

  const HeadlessGui::Call* life = gui.Find(Kind::Label, "Life: 20");
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->rect, (Rect{12, 10, 100, 30}));
  EXPECT_EQ(life->style.fontSize, 20);
  EXPECT_EQ(life->style.fontStyle, FontStyle::Bold);
  const HeadlessGui::Call* box = gui.FindText("panel");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, Kind::Box);
  EXPECT_EQ(box->style.alignment, gui.Skin().box.alignment);  // no style given: the skin's
  EXPECT_EQ(gui.Find(Kind::Button, "Life: 20"), nullptr);
}

TEST(HeadlessGuiTest, AClickThroughThePointerActsInTheFrameItArrivesOnly) {
  Rig rig;
  Hud hud;
  rig.Frame([&] { hud.Draw(rig.gui); });
  ASSERT_TRUE(rig.driver.Click("Spawn"));
  EXPECT_EQ(hud.spawnPressed, 0);
  rig.Frame([&] { hud.Draw(rig.gui); });
  EXPECT_EQ(hud.spawnPressed, 1);
  EXPECT_EQ(hud.secondSpawnPressed, 0);  // the twin below is elsewhere
  EXPECT_TRUE(rig.gui.FindButton("Spawn")->result);
  rig.Frame([&] { hud.Draw(rig.gui); });
  EXPECT_EQ(hud.spawnPressed, 1);

  // A label the interface does not draw is not clicked, visibly.
  EXPECT_FALSE(rig.driver.Click("Resume Game"));
  // Nor is a control that did not exist in the frame before.
  HeadlessGui fresh;
  HeadlessInput freshInput;
  EXPECT_FALSE(GuiDriver(fresh, freshInput).Click("Spawn"));
}

// Which control a press at a point goes to, with depth, groups, clipping and
// scroll views in play; one layout, a table of points.
TEST(HeadlessGuiTest, APressGoesToTheTopControlUnderThePointer) {
  struct Case {
    const char* name;
    glm::vec2 at;         // GUI coordinates
    const char* clicked;  // "" for none
    bool control;         // ControlAt: something there takes presses
  };
  const Case cases[] = {
      {"lower depth drawn later wins", {30, 30}, "front", true},
      {"uncovered part of the back one", {5, 5}, "back", true},
      {"inside a group, offset", {110, 210}, "in group", true},
      {"button rect past the group's clip", {145, 210}, "", false},
      {"scrolled into view", {20, 360}, "lower perk", true},
      {"scrolled out of view", {20, 325}, "", false},
      {"the scroll view's bar", {205, 350}, "", true},
      {"a box is not a control", {500, 20}, "", false},
      {"equal depth: the first drawn", {610, 20}, "first twin", true},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::string clicked;
    auto draw = [&] {
      rig.gui.SetDepth(10);
      if (rig.gui.Button({0, 0, 60, 60}, "back")) clicked += "back";
      rig.gui.SetDepth(0);
      if (rig.gui.Button({20, 20, 60, 60}, "front")) clicked += "front";
      rig.gui.BeginGroup({100, 200, 40, 50});
      if (rig.gui.Button({0, 0, 20, 20}, "in group")) clicked += "in group";
      if (rig.gui.Button({30, 0, 30, 20}, "clipped")) clicked += "clipped";
      rig.gui.EndGroup();
      rig.gui.BeginScrollView({10, 300, 200, 100}, glm::vec2(0, 190), {0, 0, 180, 500});
      if (rig.gui.Button({0, 0, 160, 50}, "first perk")) clicked += "first perk";
      if (rig.gui.Button({0, 240, 160, 50}, "lower perk")) clicked += "lower perk";
      rig.gui.EndScrollView();
      rig.gui.Box({480, 0, 60, 60}, "panel");
      if (rig.gui.Button({600, 0, 40, 40}, "first twin")) clicked += "first twin";
      if (rig.gui.Button({600, 0, 40, 40}, "second twin")) clicked += "second twin";
    };
    rig.Frame(draw);
    rig.driver.ClickAt(c.at);
    rig.Frame(draw);
    EXPECT_EQ(clicked, c.clicked) << c.name;
    EXPECT_EQ(rig.gui.ControlAt(c.at), c.control) << c.name;
  }
}

TEST(HeadlessGuiTest, AButtonClicksOnlyWhenPressedAndReleasedOverIt) {
  Rig rig;
  int clicks = 0;
  auto draw = [&] {
    if (rig.gui.Button({100, 100, 80, 40}, "Go")) ++clicks;
  };
  rig.Frame(draw);
  // Pressed on it, dragged off, released: no click, and the press stays the
  // button's (it shows pressed only while the pointer is back over it).
  rig.driver.PressAt({120, 120});
  rig.Frame(draw);
  EXPECT_TRUE(rig.gui.FindButton("Go")->pressed);
  rig.driver.MoveTo({300, 300});
  rig.Frame(draw);
  EXPECT_FALSE(rig.gui.FindButton("Go")->pressed);
  rig.driver.Release();
  rig.Frame(draw);
  EXPECT_EQ(clicks, 0);
  // Pressed elsewhere and released over it: no click either.
  rig.driver.PressAt({300, 300});
  rig.Frame(draw);
  rig.driver.MoveTo({120, 120});
  rig.driver.Release();
  rig.Frame(draw);
  EXPECT_EQ(clicks, 0);
  // Held over it across frames, then let go over it: one click, on release.
  rig.driver.PressAt({120, 120});
  rig.Frame(draw);
  rig.Frame(draw);
  EXPECT_EQ(clicks, 0);
  rig.driver.Release();
  rig.Frame(draw);
  EXPECT_EQ(clicks, 1);
}

TEST(HeadlessGuiTest, TogglesFlipAndRepeatButtonsReportEveryFrameWhileHeld) {
  Rig rig;
  bool rotate = true;
  int zoomed = 0;
  auto draw = [&] {
    rotate = rig.gui.Toggle({0, 0, 25, 25}, rotate, "R");
    if (rig.gui.RepeatButton({0, 30, 25, 25}, "+")) ++zoomed;
  };
  rig.Frame(draw);
  ASSERT_TRUE(rig.driver.Click("R"));
  rig.Frame(draw);
  EXPECT_FALSE(rotate);
  ASSERT_TRUE(rig.driver.Press("+"));
  for (int i = 0; i < 3; ++i) rig.Frame(draw);
  rig.driver.Release();
  rig.Frame(draw);
  rig.Frame(draw);
  EXPECT_FALSE(rotate);
  EXPECT_EQ(zoomed, 3);
}

TEST(HeadlessGuiTest, SlidersFollowThePointerWhileHeldAndClamp) {
  Rig rig;
  float music = 0.7f, sfx = 0.7f;
  auto draw = [&] {
    music = rig.gui.HorizontalSlider({340, 223, 120, 30}, music, 0, 1);
    sfx = rig.gui.HorizontalSlider({340, 278, 120, 30}, sfx, 0, 1);
  };
  rig.Frame(draw);
  ASSERT_TRUE(rig.driver.SetSlider(1, 0.25f));
  rig.Frame(draw);
  EXPECT_FLOAT_EQ(music, 0.7f);
  EXPECT_NEAR(sfx, 0.25f, 1e-4f);
  // Held and dragged far past its right end: the slider keeps the pointer.
  rig.driver.PressAt({400, 238});
  rig.Frame(draw);
  rig.driver.MoveTo({900, 50});
  rig.Frame(draw);
  EXPECT_FLOAT_EQ(music, 1.0f);
  EXPECT_NEAR(sfx, 0.25f, 1e-4f);  // the game's value comes back untouched
  EXPECT_FLOAT_EQ(rig.gui.FindAll(Kind::Slider)[0]->value, 1.0f);
  rig.driver.Release();
  rig.Frame(draw);
}

TEST(HeadlessGuiTest, TheWheelScrollsTheHoveredViewOnly) {
  Rig rig;
  glm::vec2 scroll(0.0f);
  auto draw = [&] {
    scroll = rig.gui.BeginScrollView({10, 50, 200, 100}, scroll, {0, 0, 180, 500});
    rig.gui.Label({0, 0, 100, 20}, "row");
    rig.gui.EndScrollView();
  };
  rig.Frame(draw);
  rig.input.MovePointer(rig.driver.ToScreen({400, 100}));
  rig.input.Scroll(glm::vec2(0, -1));
  rig.Frame(draw);
  EXPECT_EQ(scroll, glm::vec2(0.0f));
  rig.input.MovePointer(rig.driver.ToScreen({50, 100}));
  rig.input.Scroll(glm::vec2(0, -2));  // two notches down
  rig.Frame(draw);
  EXPECT_EQ(scroll, glm::vec2(0, 2 * CoreGui::kScrollStep));
}

TEST(HeadlessGuiTest, TooltipIsTheHoveredControlsAndClearsEachFrame) {
  Rig rig;
  rig.driver.MoveTo({60, 10});
  std::string seenBefore, seenAfter;
  rig.Frame([&] {
    rig.gui.Button({0, 0, 50, 50}, GuiContent::Image(4, "0"));
    rig.gui.Button({50, 0, 50, 50}, GuiContent::Image(5, "1"));
    seenAfter = rig.gui.Tooltip();
    rig.gui.SetTooltip("");
    rig.gui.Button({50, 0, 50, 50}, GuiContent("X"));  // hovered but no tooltip: keeps the cleared text
    seenBefore = rig.gui.Tooltip();
  });
  EXPECT_EQ(seenAfter, "1");
  EXPECT_EQ(seenBefore, "");

  rig.gui.SetTooltip("stale");
  rig.Frame([&] { EXPECT_EQ(rig.gui.Tooltip(), ""); });
}

TEST(HeadlessGuiTest, ColourAndDepthAreRecordedAndResetEachFrame) {
  HeadlessGui gui;
  gui.BeginFrame();
  gui.SetColor({1, 1, 1, 0.2f});
  gui.SetContentColor({0, 1, 0, 1});
  gui.SetDepth(100);
  gui.DrawTexture({0, 0, 800, 480}, 3, ScaleMode::ScaleToFit);
  gui.EndFrame();
  const HeadlessGui::Call* tex = gui.FindAll(Kind::Texture).at(0);
  EXPECT_EQ(tex->image, 3u);
  EXPECT_EQ(tex->color, glm::vec4(1, 1, 1, 0.2f));
  EXPECT_EQ(tex->contentColor, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(tex->depth, 100);
  EXPECT_EQ(tex->scaleMode, ScaleMode::ScaleToFit);
  gui.BeginFrame();
  EXPECT_EQ(gui.Color(), glm::vec4(1));
  EXPECT_EQ(gui.Depth(), 0);
  gui.EndFrame();
}

TEST(HeadlessGuiTest, TextMetricsAreAFixedAdvanceFont) {
  HeadlessGui gui;
  GuiStyle s;
  s.fontSize = 16;  // 8 px per character, 20 px per line
  s.padding = {2, 2, 1, 1};
  EXPECT_EQ(gui.CalcSize("Gold", s), glm::vec2(4 * 8 + 4, 20 + 2));
  EXPECT_EQ(gui.CalcSize("a\nlonger", s), glm::vec2(6 * 8 + 4, 40 + 2));
  EXPECT_EQ(gui.CalcSize("\xC3\xA9t\xC3\xA9", s).x, 3 * 8 + 4);  // code points, not bytes

  s.wordWrap = true;
  struct Case {
    const char* text;
    float width;  // 8 px a character after 4 px of padding
    int lines;
  };
  const Case cases[] = {
      {"Cannon Tower", 100, 1},       // 12 characters, 12 fit
      {"Cannon Tower", 92, 2},        // 11 fit: breaks at the space
      {"a b c d", 28, 2},             // 3 fit: "a b", "c d"
      {"abcdefghij", 36, 3},          // 4 fit: a long word is cut
      {"one\n\ntwo", 500, 3},         // an empty line still takes a line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui.CalcHeight(c.text, s, c.width), c.lines * 20 + 2) << c.text << " at " << c.width;
  }
  s.wordWrap = false;
  EXPECT_EQ(gui.CalcHeight("Cannon Tower", s, 10), 22);
}

TEST(HeadlessGuiTest, ChangedIsSetByValueChangesOnlyAndClearedEachFrame) {
  Rig rig;
  float volume = 0.7f;
  bool music = true;
  std::string name = "Bob";
  bool changed = false;
  bool afterButton = false;
  auto draw = [&] {
    rig.gui.Button({0, 0, 50, 20}, "Back");
    afterButton = rig.gui.changed();
    volume = rig.gui.HorizontalSlider({0, 30, 100, 20}, volume, 0, 1);
    music = rig.gui.Toggle({0, 60, 100, 20}, music, "Music");
    name = rig.gui.TextField({0, 90, 100, 20}, name, 5);
    changed = rig.gui.changed();
  };
  rig.Frame(draw);
  EXPECT_FALSE(changed);

  ASSERT_TRUE(rig.driver.Click("Back"));
  rig.Frame(draw);
  EXPECT_FALSE(changed);  // a click is not a change
  EXPECT_FALSE(afterButton);

  // Each kind of change on its own, then the next frame is clean again.
  ASSERT_TRUE(rig.driver.SetSlider(0, 0.25f));
  rig.Frame(draw);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(volume, 0.25f, 1e-4f);
  rig.Frame(draw);
  EXPECT_FALSE(changed);
  ASSERT_TRUE(rig.driver.SetSlider(0, volume));  // the value it already has
  rig.Frame(draw);
  EXPECT_FALSE(changed);
  ASSERT_TRUE(rig.driver.Click("Music"));
  rig.Frame(draw);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(music);
  ASSERT_TRUE(rig.driver.Type(0, "Alexander"));
  rig.Frame(draw);
  EXPECT_TRUE(changed);
  EXPECT_EQ(name, "Alexa");  // cut to the field's limit
}

TEST(HeadlessGuiTest, ATextFieldTypesWhileFocusedAndLosesTheFocusToAPressElsewhereOrEscape) {
  Rig rig;
  std::string name;
  auto draw = [&] {
    rig.gui.Label({0, 0, 100, 20}, "Name");
    name = rig.gui.TextField({0, 30, 200, 20}, name);
  };
  rig.Frame(draw);
  EXPECT_FALSE(rig.gui.TextFocused());
  rig.input.TypeText("x");  // nothing has the focus: the keys are the game's
  rig.Frame(draw);
  EXPECT_EQ(name, "");

  ASSERT_TRUE(rig.driver.Click(rig.driver.Nth(Kind::TextField, 0)));
  rig.Frame(draw);
  EXPECT_TRUE(rig.gui.TextFocused());
  rig.input.TypeText("Ann");
  rig.Frame(draw);
  EXPECT_EQ(name, "Ann");

  rig.driver.ClickAt({50, 10});  // the label: not a control, still takes the focus away
  rig.Frame(draw);
  EXPECT_FALSE(rig.gui.TextFocused());
  rig.input.TypeText("!");
  rig.Frame(draw);
  EXPECT_EQ(name, "Ann");

  ASSERT_TRUE(rig.driver.Click(rig.driver.Nth(Kind::TextField, 0)));
  rig.Frame(draw);
  rig.input.TapKey(Key::Escape);
  rig.Frame(draw);
  EXPECT_FALSE(rig.gui.TextFocused());
}

TEST(HeadlessGuiTest, ControlsAreFoundAndClickedByTheNameGivenBeforeThem) {
  Rig rig;
  int submits = 0;
  std::string typed;
  auto draw = [&] {
    rig.gui.NameNext("Form/Icon");
    rig.gui.Button({10, 10, 40, 40}, "");
    rig.gui.NameNext("Form/Submit");
    if (rig.gui.Button({60, 10, 80, 40}, "")) ++submits;
    rig.gui.Label({0, 60, 200, 20}, "unnamed");
    rig.gui.NameNext("Form/Name");
    typed = rig.gui.TextField({0, 90, 100, 20}, typed);
  };
  rig.Frame(draw);
  ASSERT_NE(rig.gui.FindNamed("Form/Submit"), nullptr);
  EXPECT_EQ(rig.gui.FindNamed("Form/Submit")->rect, (Rect{60, 10, 80, 40}));
  EXPECT_TRUE(rig.gui.FindLabel("unnamed")->name.empty());  // a name is for one control only

  ASSERT_TRUE(rig.driver.ClickNamed("Form/Submit"));
  rig.Frame(draw);
  ASSERT_TRUE(rig.driver.TypeNamed("Form/Name", "Ann"));
  rig.Frame(draw);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(typed, "Ann");
  EXPECT_FALSE(rig.driver.ClickNamed("Form/Cancel"));
}

TEST(HeadlessGuiTest, TheDriverAimsPastWhatCoversAControlsMiddle) {
  Rig rig;
  int under = 0;
  auto draw = [&] {
    rig.gui.SetDepth(5);
    if (rig.gui.Button({0, 0, 100, 100}, "under")) ++under;
    rig.gui.SetDepth(0);
    rig.gui.Button({20, 20, 60, 60}, "over");  // covers the middle, not the rim
    rig.gui.Button({200, 0, 50, 50}, "hidden");
    rig.gui.SetDepth(-1);
    rig.gui.Button({190, 0, 70, 70}, "cover");  // a window over it all
  };
  rig.Frame(draw);
  ASSERT_TRUE(rig.driver.Click("under"));
  rig.Frame(draw);
  EXPECT_EQ(under, 1);
  // A control no point reaches is not clicked, rather than clicked through.
  EXPECT_FALSE(rig.driver.Click("hidden"));
}

TEST(HeadlessGuiTest, SpritesAndTheSoftwareCursorAreRecorded) {
  Rig rig;
  SpriteImage dial;
  dial.texture = 7;
  dial.uv = Rect{0.5f, 0, 0.5f, 1};
  dial.fill = FillMethod::Radial360;
  dial.amount = 1.5f;
  rig.gui.SetCursor(GuiCursor{9, glm::vec2(30, 30), glm::vec2(0.5f)});
  rig.driver.MoveTo({100, 80});
  rig.Frame([&] { rig.gui.DrawSprite({10, 10, 50, 50}, dial); });

  const std::vector<const HeadlessGui::Call*> sprites = rig.gui.FindAll(Kind::Sprite);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0]->image, 7u);
  EXPECT_EQ(sprites[0]->sprite.fill, FillMethod::Radial360);
  EXPECT_EQ(sprites[0]->sprite.amount, 1.0f);  // clamped
  EXPECT_EQ(sprites[0]->sprite.uv, (Rect{0.5f, 0, 0.5f, 1}));
  // The cursor comes last, centred on the pointer, and stays set across frames.
  ASSERT_FALSE(rig.gui.LastFrame().calls.empty());
  const HeadlessGui::Call& cursor = rig.gui.LastFrame().calls.back();
  EXPECT_EQ(cursor.kind, Kind::Cursor);
  EXPECT_EQ(cursor.image, 9u);
  EXPECT_EQ(cursor.rect, (Rect{85, 65, 30, 30}));

  rig.gui.SetCursor(GuiCursor{});
  rig.Frame([] {});
  EXPECT_TRUE(rig.gui.FindAll(Kind::Cursor).empty());
}

TEST(TypedTextTest, EditsTextByCodePointWithinTheLimit) {
  struct Case {
    const char* text;
    const char* typed;
    int limit;
    const char* result;
    bool enter;
  };
  const Case cases[] = {
      {"Bo", "b", 0, "Bob", false},
      {"Bob", "\b\b", 0, "B", false},
      {"", "\b", 0, "", false},
      {"caf\xC3\xA9", "\b", 0, "caf", false},     // one erase takes the whole "é"
      {"ab", "cdef", 4, "abcd", false},            // refused past the limit
      {"abcd", "\bxy", 4, "abcx", false},          // erasing makes room again
      {"abcdef", "", 3, "abc", false},             // a longer value is cut
      {"a", "b\nc\t", 0, "abc", true},             // Enter is no text; other control characters drop
      {"\xE2\x98\x85", "\xE2\x98\x85", 2, "\xE2\x98\x85\xE2\x98\x85", false},  // the limit counts code points
  };
  for (const Case& c : cases) {
    bool enter = false;
    EXPECT_EQ(ApplyTypedText(c.text, c.typed, c.limit, &enter), c.result) << c.text << " + " << c.typed;
    EXPECT_EQ(enter, c.enter) << c.text << " + " << c.typed;
  }
}

TEST(SpriteShapeTest, FillsCoverTheShareAskedFor) {
  const Rect r{0, 0, 100, 50};
  auto area = [](const std::vector<SpriteVertex>& v) {
    // A fan (or quad) around v[0]: shoelace over the outline.
    double a = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      const glm::vec2 p = v[i].position, q = v[(i + 1) % v.size()].position;
      a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return std::abs(a) / 2;
  };
  struct Case {
    FillMethod fill;
    float amount;
    bool reverse;
    double area;
  };
  const Case cases[] = {
      {FillMethod::None, 0.0f, false, 5000},  // no fill ignores the amount
      {FillMethod::Horizontal, 0.3f, false, 1500},
      {FillMethod::Vertical, 0.5f, true, 2500},
      {FillMethod::Radial360, 0.25f, false, 1250},
      {FillMethod::Radial360, 0.5f, true, 2500},
      {FillMethod::Radial360, 1.0f, false, 5000},
      {FillMethod::Radial360, 0.0f, false, 0},
  };
  for (const Case& c : cases) {
    SpriteImage s;
    s.fill = c.fill;
    s.amount = c.amount;
    s.reverse = c.reverse;
    const std::vector<SpriteVertex> v = SpriteShape(r, s);
    EXPECT_NEAR(area(v), c.area, 0.5) << static_cast<int>(c.fill) << " " << c.amount;
  }

  // Which side fills: a horizontal bar from the left, reversed from the right;
  // a vertical one from the bottom; a quarter dial clockwise from twelve o'clock.
  SpriteImage h;
  h.fill = FillMethod::Horizontal;
  h.amount = 0.3f;
  std::vector<SpriteVertex> v = SpriteShape(r, h);
  EXPECT_FLOAT_EQ(v[1].position.x, 30);
  EXPECT_FLOAT_EQ(v[1].uv.x, 0.3f);
  h.reverse = true;
  EXPECT_FLOAT_EQ(SpriteShape(r, h)[0].position.x, 70);
  SpriteImage vert;
  vert.fill = FillMethod::Vertical;
  vert.amount = 0.2f;
  EXPECT_FLOAT_EQ(SpriteShape(r, vert)[0].position.y, 40);
  SpriteImage dial;
  dial.fill = FillMethod::Radial360;
  dial.amount = 0.25f;
  v = SpriteShape(r, dial);
  EXPECT_EQ(v[1].position, glm::vec2(50, 0));  // twelve o'clock
  EXPECT_NEAR(v.back().position.x, 100, 1e-3);  // three o'clock
  EXPECT_NEAR(v.back().position.y, 25, 1e-3);
}

TEST(GuiSkinLoaderTest, StylesSetTheControlDefaultsAndNamedStylesInheritWithFrom) {
  GuiSkin skin;
  std::string error;
  ASSERT_TRUE(ParseGuiSkin(R"({"styles": {
      "Label": {"fontSize": 14, "textColor": "#FF800080", "padding": [1, 2, 3, 4]},
      "title": {"from": "label", "fontSize": 18, "fontStyle": "Bold", "alignment": "MiddleCenter",
                "wordWrap": false, "textColor": [0, 1, 1]},
      "plain": {"background": false, "padding": 6}}})",
                           "skin.json", skin, error))
      << error;
  EXPECT_EQ(skin.label.fontSize, 14);
  EXPECT_NEAR(skin.label.textColor.g, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(skin.label.textColor.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(skin.label.padding, (RectOffset{1, 2, 3, 4}));
  EXPECT_EQ(skin.button.alignment, GuiSkin::Default().button.alignment);  // untouched kinds keep the defaults

  const GuiStyle* title = skin.Find("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->fontSize, 18);
  EXPECT_EQ(title->fontStyle, FontStyle::Bold);
  EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
  EXPECT_FALSE(title->wordWrap);
  EXPECT_EQ(title->padding, (RectOffset{1, 2, 3, 4}));  // from the label
  EXPECT_EQ(title->textColor, glm::vec4(0, 1, 1, 1));
  EXPECT_FALSE(skin.Find("plain")->background);
  EXPECT_EQ(skin.Find("plain")->padding, (RectOffset{6, 6, 6, 6}));
  EXPECT_EQ(&skin.Get("missing"), &skin.label);
}

TEST(GuiSkinLoaderTest, ErrorsNameTheFileThePathAndWhatWasExpected) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"styles": {"title": {"fontSize": "big"}}})",
       "skin.json: styles.title.fontSize: expected a font size in pixels (a whole number, 0 or more), found the string \"big\""},
      {R"({"styles": {"title": {"from": "heading"}}})", "skin.json: styles.title.from: expected a built-in style or one defined earlier"},
      {R"({"styles": {"label": {"alignment": "Middle"}}})", "skin.json: styles.label.alignment: expected an alignment"},
      {R"({"styles": {"label": {"colour": [1, 1, 1]}}})", "skin.json: styles.label.colour: expected a field of a style (from, fontSize"},
      {R"({"styles": {"label": {"textColor": "#12"}}})", "skin.json: styles.label.textColor: expected a colour"},
      {R"({"styles": {"label": {"padding": [1, 2]}}})", "skin.json: styles.label.padding: expected [left, right, top, bottom]"},
      {R"({"style": {}})", "skin.json: style: expected a field of a GUI skin (styles), found 'style'"},
      {R"({"styles": {"label": {"padding": {"left": 2, "top": 1e39}}}})",
       "skin.json: styles.label.padding.top: expected a number from -3.403e+38 to 3.403e+38, found a number (1e+39)"},
      {R"({"styles": {"label": {"textColor": [1, 1e39, 1]}}})", "skin.json: styles.label.textColor: expected a colour"},
  };
  for (const Case& c : cases) {
    GuiSkin skin = GuiSkin::Default();
    skin.label.fontSize = 99;
    std::string error;
    EXPECT_FALSE(ParseGuiSkin(c.json, "skin.json", skin, error)) << c.json;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(skin.label.fontSize, 99);  // untouched
  }
}

TEST(GuiSkinLoaderTest, TheShippedSkinLoads) {
  GuiSkin skin;
  std::string error;
  ASSERT_TRUE(LoadGuiSkin(std::filesystem::path(REDOUBT_CONTENT_DIR) / "ui" / "skin.json", skin, error)) << error;
  ASSERT_NE(skin.Find("title"), nullptr);
  EXPECT_EQ(skin.Find("title")->fontStyle, FontStyle::Bold);
}

TEST(GuiRectTest, GuiRectanglesConvertToBottomLeftScreenSpace) {
  const float H = 480;
  // The top-right panel (W - 130, 7, 125, 41) on an 800 x 480 screen.
  const Rect top = GuiRectToScreen({670, 7, 125, 41}, H);
  EXPECT_EQ(top, (Rect{670, 432, 125, 41}));
  EXPECT_TRUE(top.Contains({700, 450}));
  EXPECT_FALSE(top.Contains({700, 30}));
  EXPECT_FALSE(Rect{}.Contains({0, 0}));
  EXPECT_EQ(ScreenToGui({700, 450}, H), glm::vec2(700, 30));
}

}  // namespace
}  // namespace rd
