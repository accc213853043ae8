// The ImGui GUI backend against the headless one: the same pass and the same
// injected input give the same answers frame by frame, and a click acts in
// the frame its input arrives. Needs a GL context for ImGui's device objects
// (a hidden window, as in desktop_render_test.cpp); skipped without one.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/gl_test_window.h"

#include "platform/gui/gui_fonts.h"
#include "platform/gui/gui_headless.h"
#include "platform/gui/gui_imgui.h"
#include "platform/input/input_headless.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render_gl.h"

namespace rd {

// Readable rectangles in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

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

// What one frame of the pass below returned.
struct Answers {
  bool button = false, repeat = false, toggle = false;
  float slider = 0;
  std::string text;
  glm::vec2 scroll{0.0f};
  bool focused = false, overControl = false;
  bool operator==(const Answers&) const = default;
};

// A pass with one control of each kind, state kept between frames.
struct Panel {
  bool toggle = false;
  float slider = 0;
  std::string text = "Ann";
  glm::vec2 scroll{0.0f};

  Answers Draw(Gui& g) {
    Answers a;
    a.button = g.Button(kButton, "Build");
    a.repeat = g.RepeatButton(Rect{140, 20, 40, 40}, "+");
    toggle = g.Toggle(Rect{200, 20, 100, 30}, toggle, "Music");
    a.toggle = toggle;
    slider = g.HorizontalSlider(Rect{20, 80, 212, 20}, slider, 0, 10);
    a.slider = slider;
    text = g.TextField(Rect{20, 120, 150, 30}, text, 8);
    a.text = text;
    scroll = g.BeginScrollView(Rect{200, 120, 100, 100}, scroll, Rect{0, 0, 100, 300});
    g.Label(Rect{0, 0, 100, 20}, "row");
    g.EndScrollView();
    a.scroll = scroll;
    a.focused = g.TextFocused();
    return a;
  }
};

// One batch of input per frame, GUI points; a player's afternoon in little.
using Batch = std::function<void(HeadlessInput&, const std::function<glm::vec2(glm::vec2)>&)>;

TEST_F(ImGuiGuiTest, AnswersTheSameInputAsTheHeadlessGuiFrameByFrame) {
  using P = PointerButton;
  const std::vector<Batch> script = {
      [](HeadlessInput&, auto&) {},                                              // the layout appears
      [](HeadlessInput& in, auto& at) { in.Click(at({50, 40})); },              // a tap on Build
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({60, 45})); in.PressButton(P::Primary); },
      [](HeadlessInput& in, auto&) { in.ReleaseButton(P::Primary); },           // a slower click
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({50, 40})); in.PressButton(P::Primary); },
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({300, 230})); },      // dragged off
      [](HeadlessInput& in, auto&) { in.ReleaseButton(P::Primary); },           // no click
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({160, 40})); in.PressButton(P::Primary); },
      [](HeadlessInput&, auto&) {},                                              // repeating
      [](HeadlessInput& in, auto&) { in.ReleaseButton(P::Primary); },
      [](HeadlessInput& in, auto& at) { in.Click(at({250, 35})); },             // the toggle
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({76, 90})); in.PressButton(P::Primary); },
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({500, 10})); },      // the slider keeps it
      [](HeadlessInput& in, auto&) { in.ReleaseButton(P::Primary); },
      [](HeadlessInput& in, auto& at) { in.Click(at({50, 135})); in.TypeText("\bie"); },  // focus and type
      [](HeadlessInput& in, auto&) { in.TypeText("-Jo\n"); },
      [](HeadlessInput& in, auto&) { in.TypeText("z"); },                       // Enter ended it
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({250, 170})); in.Scroll({0, -2}); },
      [](HeadlessInput& in, auto& at) { in.MovePointer(at({10, 230})); in.Scroll({0, -1}); },
  };
  HeadlessInput headlessInput;
  HeadlessGui headless;
  headless.SetScreenSize(gui_->ScreenWidth(), gui_->ScreenHeight());
  headless.ReadInputFrom(&headlessInput);
  Panel windowPanel, headlessPanel;
  const auto at = [this](glm::vec2 p) { return Screen(p); };
  int clicks = 0, repeats = 0;
  for (size_t f = 0; f < script.size(); ++f) {
    script[f](input_, at);
    script[f](headlessInput, at);
    Answers inWindow, inHeadless;
    Frame([&](Gui& g) { inWindow = windowPanel.Draw(g); });
    headlessInput.BeginFrame();
    headless.BeginFrame();
    inHeadless = headlessPanel.Draw(headless);
    headless.EndFrame();
    inWindow.overControl = gui_->ControlAt(ScreenToGui(input_.PointerPosition(), gui_->ScreenHeight()));
    inHeadless.overControl = headless.ControlAt(ScreenToGui(headlessInput.PointerPosition(), headless.ScreenHeight()));
    EXPECT_TRUE(inWindow == inHeadless) << "frame " << f << ": window text '" << inWindow.text << "' slider "
                                        << inWindow.slider << ", headless '" << inHeadless.text << "' slider "
                                        << inHeadless.slider;
    clicks += inWindow.button ? 1 : 0;
    repeats += inWindow.repeat ? 1 : 0;
    // The tap and the slower click act in the frame their input arrives.
    if (f == 1 || f == 3) {
      EXPECT_TRUE(inWindow.button) << "frame " << f;
    }
  }
  // The script did what it says, so the comparison above compared something.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(repeats, 2);
  EXPECT_TRUE(windowPanel.toggle);
  EXPECT_FLOAT_EQ(windowPanel.slider, 10);
  EXPECT_EQ(windowPanel.text, "Anie-Jo");
  EXPECT_EQ(windowPanel.scroll, glm::vec2(0, 2 * CoreGui::kScrollStep));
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
  Frame(pass);  // moves in the frame of the press
  EXPECT_NEAR(value, 0.5f, 1e-3);
  EXPECT_TRUE(changed);
  Frame(pass);
  EXPECT_FALSE(changed) << "held still: no change";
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

// A pass placed by measured text, as a HUD that sizes to its words: a row of
// labels right-aligned to the screen's edge, each as wide as its text; a
// wrapped label a third of the screen wide and as tall as its lines; under
// it a button sized to its caption and a bold box sized to its text.
constexpr const char* kRow[] = {"iiii", "WWWW", "Gold: 1250", "Wave 3 of 12"};
constexpr const char* kWrapped = "Cannon towers fire slowly but hit every creep in the blast.";
constexpr const char* kCaption = "Start the next wave";

bool MeasuredLayout(Gui& g) {
  const GuiSkin& skin = g.Skin();
  GuiStyle row = skin.label;
  row.wordWrap = false;
  row.fontSize = 14;
  float x = g.ScreenWidth() - 8;
  for (auto it = std::rbegin(kRow); it != std::rend(kRow); ++it) {
    const glm::vec2 size = g.CalcSize(*it, row);
    x -= size.x;
    g.Label(Rect{x, 8, size.x, size.y}, *it, &row);
    x -= 6;
  }
  GuiStyle wrapped = skin.label;
  wrapped.fontSize = 16;
  const float width = std::floor(g.ScreenWidth() / 3);
  const float height = g.CalcHeight(kWrapped, wrapped, width);
  g.Label(Rect{8, 40, width, height}, kWrapped, &wrapped);
  const glm::vec2 button = g.CalcSize(kCaption, skin.button);
  const bool clicked = g.Button(Rect{8, 48 + height, button.x, button.y}, kCaption);
  GuiStyle tip = skin.box;
  tip.fontStyle = FontStyle::Bold;
  const glm::vec2 box = g.CalcSize("Upgrade: +20% range", tip);
  g.Box(Rect{g.ScreenWidth() - box.x - 8, 48 + height, box.x, box.y}, "Upgrade: +20% range", &tip);
  return clicked;
}

TEST_F(ImGuiGuiTest, LaysOutByMeasuredTextAsTheHeadlessGuiDoesAtEachScreenSize) {
  const glm::ivec2 sizes[] = {{kWidth, kHeight}, {kWidth + 200, kHeight + 60}};
  for (const glm::ivec2 size : sizes) {
    window_->SetSize(size);
    window_->PollEvents();
    ASSERT_EQ(gui_->ScreenWidth(), static_cast<float>(size.x));
    HeadlessInput headlessInput;
    HeadlessGui headless;
    headless.SetScreenSize(gui_->ScreenWidth(), gui_->ScreenHeight());
    headless.ReadInputFrom(&headlessInput);
    bool inWindow = false, inHeadless = false;
    const auto both = [&] {
      Frame([&](Gui& g) { inWindow = MeasuredLayout(g); });
      headlessInput.BeginFrame();
      headless.BeginFrame();
      inHeadless = MeasuredLayout(headless);
      headless.EndFrame();
    };
    both();
    const std::vector<CoreGui::Call>& w = gui_->LastFrame().calls;
    const std::vector<CoreGui::Call>& h = headless.LastFrame().calls;
    ASSERT_EQ(w.size(), h.size());
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].screen, h[i].screen) << ToString(w[i].kind) << " '" << w[i].text << "' at " << size.x << "x"
                                          << size.y;
    }
    // The layout measured something a fixed advance could not fake: glyphs
    // of unequal width, and a label wrapped onto several lines.
    const CoreGui::Call* thin = gui_->FindLabel("iiii");
    const CoreGui::Call* wide = gui_->FindLabel("WWWW");
    const CoreGui::Call* wrapped = gui_->FindLabel(kWrapped);
    ASSERT_TRUE(thin && wide && wrapped);
    if (!GuiFonts::Shared().BuiltIn()) {
      EXPECT_LT(thin->screen.w * 2, wide->screen.w);
    }
    EXPECT_GE(wrapped->screen.h, 3 * 16);

    // A click aimed from the window's layout, just inside the auto-sized
    // button's right edge, clicks it in both: a journal's press lands alike.
    const CoreGui::Call* button = gui_->FindButton(kCaption);
    ASSERT_NE(button, nullptr);
    const glm::vec2 at = Screen({button->screen.x + button->screen.w - 2, button->screen.y + button->screen.h / 2});
    input_.Click(at);
    headlessInput.Click(at);
    both();
    EXPECT_TRUE(inWindow) << size.x << "x" << size.y;
    EXPECT_TRUE(inHeadless) << size.x << "x" << size.y;
  }
  window_->SetSize({kWidth, kHeight});
  window_->PollEvents();
}

// The skin's button picture drawn as a 9-slice at scale 2: the rim keeps its
// texture width (a plain stretch would widen it with the button), and the
// whole button covers twice its logical size in drawable pixels.
TEST_F(ImGuiGuiTest, AFramePictureIsNineSlicedAndScaledWhenDrawn) {
  std::string error;
  const Texture* picture =
      renderer_->LoadTexture(std::filesystem::path(REDOUBT_CONTENT_DIR) / "ui/skin/Button.png", "Button", &error);
  ASSERT_NE(picture, nullptr) << error;
  ASSERT_EQ(picture->width, 32);
  gui_->SetScale(2);
  ASSERT_EQ(gui_->ScreenWidth(), static_cast<float>(kWidth) / 2);
  GuiStyle style = gui_->Skin().button;
  style.frame.normal = picture->id;
  style.frame.border = {8, 8, 8, 8};
  const Rect button{10, 10, 120, 40};
  // Twice: ImGui shows a window from its second frame.
  for (int i = 0; i < 2; ++i) Frame([&](Gui& g) { g.Button(button, "", &style); });
  renderer_->BeginFrame();
  renderer_->EndFrame();  // clears to black
  gui_->Present();
  // The colour at a logical point, read at the middle of its 2 x 2 drawable pixels.
  const auto at = [&](float x, float y) {
    const int px = static_cast<int>(2 * x), py = static_cast<int>(2 * (kHeight / 2 - y)) - 1;
    const std::vector<uint8_t> p = renderer_->ReadPixels(px, py, 1, 1);
    return glm::ivec3(p[0], p[1], p[2]);
  };
  const glm::ivec3 rim = at(button.x + 2.5f, button.y + 20), stone = at(button.x + 7, button.y + 20);
  const glm::ivec3 middle = at(button.x + 60, button.y + 20), past = at(button.x + 125, button.y + 20);
  // Brass is bright and yellow; the stone darker and greyer.
  EXPECT_GT(rim.r, 150) << rim.r;
  EXPECT_LT(stone.r, 130) << stone.r;
  EXPECT_LT(middle.r, 130) << middle.r;
  EXPECT_GT(middle.r, 40) << middle.r;       // drawn at twice the size: still on the button
  EXPECT_EQ(past, glm::ivec3(0, 0, 0));  // and not beyond it
  gui_->SetScale(1);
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
