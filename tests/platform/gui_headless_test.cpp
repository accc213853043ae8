/*
 * Exercises the headless GUI as an immediate-mode recorder: each control call made between
 * BeginFrame and EndFrame is kept with its rectangle, style and result, and can be looked up
 * afterwards. Clicks, holds and slider values are queued first and taken up by the next frame to
 * begin, where the matching control answers through its return value. Requests that match nothing
 * end up in that frame's missed list. The remaining tests cover group and scroll offsets,
 * per-frame state, text metrics and the change between GUI and screen coordinates.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/gui_headless.h"

namespace rd {

// Readable rectangles in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

using Kind = HeadlessGui::CallKind;

// One GUI pass of a small HUD: a panel, two buttons with the same caption, a
// pause button and a volume slider.
struct Hud {
  // The two buttons with the same caption have separate counters, so a test can tell which of them
  // took a click.
  int spawnPressed = 0;
  int secondSpawnPressed = 0;
  int pausePressed = 0;
  float volume = 0.7f;

  // The order of the calls matters: a click by caption goes to the first match drawn, and sliders
  // are numbered in the order they are drawn.
  void Draw(Gui& gui) {
    gui.Box({670, 7, 125, 41}, "");
    if (gui.Button({585, 10, 70, 35}, "Spawn")) ++spawnPressed;
    if (gui.Button({585, 60, 70, 35}, "Spawn")) ++secondSpawnPressed;
    if (gui.Button({755, 10, 35, 35}, "II")) ++pausePressed;
    volume = gui.HorizontalSlider({340, 223, 120, 30}, volume, 0, 1);
  }
};

void Frame(HeadlessGui& gui, Hud& hud) {
  gui.BeginFrame();
  hud.Draw(gui);
  gui.EndFrame();
}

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
  // Find needs both the kind and the text to match, so the label's text does not turn up as a
  // button.
  EXPECT_EQ(gui.Find(Kind::Button, "Life: 20"), nullptr);
}

TEST(HeadlessGuiTest, ClickButtonPressesTheFirstMatchInTheNextFrameOnly) {
  HeadlessGui gui;
  Hud hud;
  Frame(gui, hud);
  gui.ClickButton("Spawn");
  // Queuing a click runs no game code. The button answers only when it is drawn again in the next
  // frame.
  EXPECT_EQ(hud.spawnPressed, 0);
  Frame(gui, hud);
  EXPECT_EQ(hud.spawnPressed, 1);
  EXPECT_EQ(hud.secondSpawnPressed, 0);
  EXPECT_TRUE(gui.FindButton("Spawn")->result);
  EXPECT_TRUE(gui.LastFrame().missed.empty());
  Frame(gui, hud);
  EXPECT_EQ(hud.spawnPressed, 1);

  // Two clicks queued on one caption go to successive matches, not both to the first, so each
  // button's count rises by one.
  gui.ClickButton("Spawn");
  gui.ClickButton("Spawn");
  Frame(gui, hud);
  EXPECT_EQ(hud.spawnPressed, 2);
  EXPECT_EQ(hud.secondSpawnPressed, 1);
}

TEST(HeadlessGuiTest, AClickQueuedDuringAFrameWaitsForTheNextOne) {
  HeadlessGui gui;
  Hud hud;
  gui.BeginFrame();
  // The frame has already begun and taken its requests, so this one is held over even though the
  // button is drawn after it.
  gui.ClickButton("II");
  hud.Draw(gui);
  gui.EndFrame();
  EXPECT_EQ(hud.pausePressed, 0);
  Frame(gui, hud);
  EXPECT_EQ(hud.pausePressed, 1);
}

TEST(HeadlessGuiTest, AClickThatFindsNoButtonIsReportedMissed) {
  HeadlessGui gui;
  Hud hud;
  // Neither request can match: no button has this caption, and (1, 470) lies outside every control
  // of the HUD.
  gui.ClickButton("Resume Game");
  gui.ClickAt({1, 470});
  Frame(gui, hud);
  ASSERT_EQ(gui.LastFrame().missed.size(), 2u);
  EXPECT_EQ(gui.LastFrame().missed[0], "click on \"Resume Game\"");
  Frame(gui, hud);
  EXPECT_TRUE(gui.LastFrame().missed.empty());  // a missed click does not linger
}

TEST(HeadlessGuiTest, ClickAtHonoursGroupOffsetsAndClipping) {
  HeadlessGui gui;
  bool inside = false, clipped = false, after = false;
  gui.ClickAt({110, 210});  // (10, 10) inside the group
  gui.BeginFrame();
  gui.BeginGroup({100, 200, 50, 50});
  inside = gui.Button({0, 0, 20, 20}, "a");
  gui.EndGroup();
  after = gui.Button({100, 200, 20, 20}, "b");  // same place, drawn later: the first one took it
  gui.EndFrame();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(after);
  const HeadlessGui::Call* a = gui.FindButton("a");
  EXPECT_EQ(a->rect, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(a->screen, (Rect{100, 200, 20, 20}));

  gui.ClickAt({145, 210});  // inside the button's rect but outside the group
  gui.BeginFrame();
  gui.BeginGroup({100, 200, 40, 50});
  clipped = gui.Button({30, 0, 30, 20}, "c");
  gui.EndGroup();
  gui.EndFrame();
  // The group ends at x = 140, so of the button spanning 130 to 160 only 10 pixels remain visible.
  // The click at 145 falls in the part cut off, since hits are tested on the visible part.
  EXPECT_FALSE(clipped);
  EXPECT_EQ(gui.FindButton("c")->visible, (Rect{130, 200, 10, 20}));
}

TEST(HeadlessGuiTest, ScrollViewShiftsItsContentAndHidesWhatIsScrolledAway) {
  HeadlessGui gui;
  glm::vec2 scroll(0, 400);  // more than the content allows
  gui.ClickAt({20, 60});  // where "first perk" would stand unscrolled
  gui.BeginFrame();
  // The returned offset is already clamped to 500 - 310 = 190, and the content is placed with the
  // clamped value, not the 400 passed in.
  scroll = gui.BeginScrollView({10, 50, 555, 310}, scroll, {0, 0, 525, 500});
  const bool top = gui.Button({10, 10, 160, 50}, "first perk");
  const bool lower = gui.Button({10, 200, 160, 50}, "lower perk");
  gui.EndScrollView();
  gui.EndFrame();
  EXPECT_EQ(scroll, glm::vec2(0, 190));  // clamped to content height - view height
  EXPECT_FALSE(top);
  // The button stands at y = 50 + 200 - 190 = 60 and x = 10 + 10 = 20, so the click lands exactly
  // on its top left corner, which counts as inside.
  EXPECT_TRUE(lower);
  EXPECT_EQ(gui.FindButton("first perk")->visible.h, 0);  // scrolled above the view
  EXPECT_EQ(gui.FindButton("lower perk")->screen, (Rect{20, 60, 160, 50}));
}

TEST(HeadlessGuiTest, TogglesFlipAndRepeatButtonsStayHeldForTheFramesAsked) {
  HeadlessGui gui;
  bool rotate = true;
  int zoomed = 0;
  auto pass = [&] {
    gui.BeginFrame();
    rotate = gui.Toggle({0, 0, 25, 25}, rotate, "R");
    if (gui.RepeatButton({0, 30, 25, 25}, "+")) ++zoomed;
    gui.EndFrame();
  };
  gui.ClickButton("R");
  // The hold lasts three frames and four are drawn, so a count of 3 shows that the button answers
  // in each held frame and is then let go. The toggle, clicked once, flips in the first frame
  // only.
  gui.HoldButton("+", 3);
  pass();
  EXPECT_FALSE(rotate);
  pass();
  pass();
  pass();
  EXPECT_FALSE(rotate);
  EXPECT_EQ(zoomed, 3);
  EXPECT_TRUE(gui.LastFrame().missed.empty());
}

TEST(HeadlessGuiTest, SlidersAreSetByOrderOrPositionAndClamped) {
  HeadlessGui gui;
  float music = 0.7f, sfx = 0.7f;
  auto pass = [&] {
    gui.BeginFrame();
    music = gui.HorizontalSlider({340, 223, 120, 30}, music, 0, 1);
    sfx = gui.HorizontalSlider({340, 278, 120, 30}, sfx, 0, 1);
    gui.EndFrame();
  };
  // Sliders are counted from 0 in drawing order, so this sets the second one.
  gui.SetSlider(1, 0.25f);
  pass();
  EXPECT_FLOAT_EQ(music, 0.7f);
  EXPECT_FLOAT_EQ(sfx, 0.25f);
  // The point lies in the first slider, which covers 340 to 460 by 223 to 253, and the value 7 is
  // held to the slider's upper end, 1.
  gui.SetSliderAt({350, 230}, 7.0f);
  pass();
  EXPECT_FLOAT_EQ(music, 1.0f);
  EXPECT_FLOAT_EQ(sfx, 0.25f);  // the game's value comes back untouched
  EXPECT_FLOAT_EQ(gui.FindAll(Kind::Slider)[0]->value, 1.0f);
}

TEST(HeadlessGuiTest, TooltipIsTheHoveredControlsAndClearsEachFrame) {
  HeadlessGui gui;
  gui.HoverAt({60, 10});
  std::string seenBefore, seenAfter;
  gui.BeginFrame();
  gui.Button({0, 0, 50, 50}, GuiContent::Image(4, "0"));
  gui.Button({50, 0, 50, 50}, GuiContent::Image(5, "1"));
  // The tooltip is set as the hovered button is drawn, so it can be read only after that call.
  // Despite the names, seenAfter is read before seenBefore.
  seenAfter = gui.Tooltip();
  gui.SetTooltip("");
  gui.Button({50, 0, 50, 50}, GuiContent("X"));  // hovered but no tooltip: keeps the cleared text
  seenBefore = gui.Tooltip();
  gui.EndFrame();
  EXPECT_EQ(seenAfter, "1");
  EXPECT_EQ(seenBefore, "");

  // Text set between frames does not survive BeginFrame.
  gui.SetTooltip("stale");
  gui.BeginFrame();
  EXPECT_EQ(gui.Tooltip(), "");
  gui.EndFrame();
}

TEST(HeadlessGuiTest, ColourAndDepthAreRecordedAndResetEachFrame) {
  HeadlessGui gui;
  gui.BeginFrame();
  // Colour and depth are state that later calls record with themselves, so they have to be set
  // before the texture is drawn.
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
  // The width is that of the longest line, 6 characters, and the height that of both lines.
  EXPECT_EQ(gui.CalcSize("a\nlonger", s), glm::vec2(6 * 8 + 4, 40 + 2));
  // Each accented letter takes two bytes in UTF-8, so the string is 5 bytes long but 3 characters
  // wide.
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
    // The padding counts on both axes: for a width of 92, (92 - 4) / 8 = 11 characters fit,
    // "Cannon Tower" needs two lines, and the height is 2 * 20 + 2 = 42.
    EXPECT_EQ(gui.CalcHeight(c.text, s, c.width), c.lines * 20 + 2) << c.text << " at " << c.width;
  }
  s.wordWrap = false;
  // Without word wrap the width plays no part, and the text stays one line of 20 + 2.
  EXPECT_EQ(gui.CalcHeight("Cannon Tower", s, 10), 22);
}

TEST(GuiRectTest, GuiRectanglesConvertToBottomLeftScreenSpace) {
  const float H = 480;
  // The top-right panel (W - 130, 7, 125, 41) on an 800 x 480 screen.
  const Rect top = GuiRectToScreen({670, 7, 125, 41}, H);
  // The lower edge measured from the bottom is 480 - 7 - 41 = 432, so the height has to be taken
  // off along with the top.
  EXPECT_EQ(top, (Rect{670, 432, 125, 41}));
  EXPECT_TRUE(top.Contains({700, 450}));
  EXPECT_FALSE(top.Contains({700, 30}));
  // An empty rectangle contains nothing, not even its own corner.
  EXPECT_FALSE(Rect{}.Contains({0, 0}));
  EXPECT_EQ(ScreenToGui({700, 450}, H), glm::vec2(700, 30));
}

}  // namespace
}  // namespace rd
