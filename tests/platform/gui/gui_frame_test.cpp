// Textured frames: the 9-slice geometry, the picture a control's state
// picks, and the skin file's picture fields with their errors.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/gui/gui_headless.h"
#include "platform/gui/gui_skin_loader.h"
#include "platform/input/input_headless.h"

namespace rd {
namespace {

using Kind = CoreGui::CallKind;

// Finds the quad covering `p`; nullptr when none does.
const SliceQuad* QuadAt(const std::vector<SliceQuad>& quads, glm::vec2 p) {
  for (const SliceQuad& q : quads)
    if (q.rect.Contains(p)) return &q;
  return nullptr;
}

TEST(NineSliceTest, CornersKeepTheirSizeAndTheMiddleStretches) {
  // A 32 x 32 picture with an 8 px rim on a 200 x 60 button.
  const std::vector<SliceQuad> q = NineSlice({100, 50, 200, 60}, {32, 32}, {8, 8, 8, 8});
  ASSERT_EQ(q.size(), 9u);
  EXPECT_EQ(q[0].rect, (Rect{100, 50, 8, 8}));  // top-left corner, unstretched
  EXPECT_EQ(q[0].uv, (Rect{0, 0, 0.25f, 0.25f}));
  EXPECT_EQ(q[8].rect, (Rect{292, 102, 8, 8}));  // bottom-right corner
  EXPECT_EQ(q[8].uv, (Rect{0.75f, 0.75f, 0.25f, 0.25f}));
  EXPECT_EQ(q[4].rect, (Rect{108, 58, 184, 44}));  // the middle takes the rest
  EXPECT_EQ(q[4].uv, (Rect{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(q[1].rect, (Rect{108, 50, 184, 8}));  // top edge: stretched along, not across
  // The quads tile the rectangle: each inner point is in exactly one.
  float area = 0;
  for (const SliceQuad& s : q) area += s.rect.w * s.rect.h;
  EXPECT_FLOAT_EQ(area, 200 * 60);
}

TEST(NineSliceTest, UnevenBordersMapToTheirOwnTexturePixels) {
  const std::vector<SliceQuad> q = NineSlice({0, 0, 100, 100}, {40, 20}, {4, 12, 2, 6});
  ASSERT_EQ(q.size(), 9u);
  EXPECT_EQ(q[0].rect, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(q[0].uv, (Rect{0, 0, 0.1f, 0.1f}));
  EXPECT_EQ(q[8].rect, (Rect{88, 94, 12, 6}));
  EXPECT_FLOAT_EQ(q[8].uv.x, 1 - 12.0f / 40);
  EXPECT_FLOAT_EQ(q[8].uv.y, 1 - 6.0f / 20);
}

TEST(NineSliceTest, ARectangleSmallerThanItsBordersShrinksThemToMeet) {
  // 10 px wide for two 8 px borders: each side gets 5, nothing in between;
  // the height has room, so its borders stay 8.
  const std::vector<SliceQuad> q = NineSlice({0, 0, 10, 40}, {32, 32}, {8, 8, 8, 8});
  ASSERT_EQ(q.size(), 6u);  // no middle column
  const SliceQuad* left = QuadAt(q, {1, 1});
  const SliceQuad* right = QuadAt(q, {9, 1});
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->rect, (Rect{0, 0, 5, 8}));
  EXPECT_EQ(right->rect, (Rect{5, 0, 5, 8}));
  EXPECT_EQ(left->uv, (Rect{0, 0, 0.25f, 0.25f}));  // still the whole corner of the picture
  for (const SliceQuad& s : q) EXPECT_LE(s.rect.x + s.rect.w, 10.0f);
}

TEST(NineSliceTest, NoBorderIsOneStretchedQuadAndNothingEmptyDraws) {
  const std::vector<SliceQuad> q = NineSlice({5, 5, 50, 20}, {16, 16}, {});
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].rect, (Rect{5, 5, 50, 20}));
  EXPECT_EQ(q[0].uv, (Rect{0, 0, 1, 1}));
  EXPECT_TRUE(NineSlice({0, 0, 0, 20}, {16, 16}, {4, 4, 4, 4}).empty());
  EXPECT_TRUE(NineSlice({0, 0, 20, 20}, {0, 0}, {4, 4, 4, 4}).empty());
  // Borders past the picture are cut to it, so no quad samples outside.
  for (const SliceQuad& s : NineSlice({0, 0, 100, 100}, {16, 16}, {12, 12, 0, 0})) {
    EXPECT_GE(s.uv.w, 0.0f);
    EXPECT_LE(s.uv.x + s.uv.w, 1.0f + 1e-6f);
  }
}

// A GUI with one button and one toggle whose styles have pictures, clicked
// through the input.
struct Rig {
  HeadlessInput input;
  HeadlessGui gui;
  GuiStyle button;
  GuiStyle plain;  // a button style without pictures
  bool on = false;

  Rig() {
    gui.ReadInputFrom(&input);
    button = gui.Skin().button;
    button.frame = GuiFrame{11, 12, 13, 0, 0, {4, 4, 4, 4}};
    plain = gui.Skin().button;
  }
  void Frame() {
    input.BeginFrame();
    gui.BeginFrame();
    gui.Button({100, 100, 80, 30}, "Build", &button);
    gui.Button({100, 200, 80, 30}, "Flat", &plain);
    gui.EndFrame();
  }
  const CoreGui::Call& Build() const { return *gui.FindButton("Build"); }
};

TEST(GuiFrameTest, AButtonShowsItsNormalHoverAndPressedPictures) {
  Rig rig;
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(rig.Build().frame, 11u);
  rig.input.MovePointer({140, 480 - 115});
  rig.Frame();
  EXPECT_TRUE(rig.Build().hot);
  EXPECT_EQ(rig.Build().frame, 12u);
  rig.input.PressButton(PointerButton::Primary);
  rig.Frame();
  EXPECT_TRUE(rig.Build().pressed);
  EXPECT_EQ(rig.Build().frame, 13u);
  // Held and dragged off: neither hot nor pressed, the plain picture again.
  rig.input.MovePointer({400, 50});
  rig.Frame();
  EXPECT_EQ(rig.Build().frame, 11u);
  EXPECT_EQ(rig.gui.FindButton("Flat")->frame, kNoTexture);  // the flat look records no picture
}

TEST(GuiFrameTest, MissingStatePicturesFallBackAndHiddenFramesRecordNone) {
  struct Case {
    GuiFrame frame;
    bool hot, pressed;
    TextureId expected;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 0, {}}, true, false, 1},  // no hover picture: the plain one
      {{1, 0, 0, 0, 0, {}}, true, true, 1},
      {{1, 2, 0, 0, 0, {}}, true, true, 2},   // no pressed picture: the hover one
      {{1, 2, 3, 0, 0, {}}, false, true, 3},  // pressed while dragged off still shows pressed
      {{0, 2, 3, 0, 0, {}}, false, false, kNoTexture},
  };
  for (const Case& c : cases) EXPECT_EQ(FramePicture(c.frame, c.hot, c.pressed), c.expected);

  HeadlessGui gui;
  GuiStyle hidden = gui.Skin().box;
  hidden.frame.normal = 5;
  hidden.background = false;
  GuiStyle label = gui.Skin().label;
  label.frame.normal = 6;
  gui.BeginFrame();
  gui.Box({0, 0, 10, 10}, "hidden", &hidden);
  gui.Label({0, 0, 10, 10}, "label", &label);
  gui.EndFrame();
  EXPECT_EQ(gui.FindBox("hidden")->frame, kNoTexture);
  EXPECT_EQ(gui.FindLabel("label")->frame, kNoTexture);  // labels never draw a frame
}

TEST(GuiFrameTest, TheSliderRecordsItsTrackAndKeepsItsThumb) {
  HeadlessGui gui;
  GuiSkin skin = gui.Skin();
  skin.slider.frame = GuiFrame{21, 0, 0, 22, 0, {3, 3, 3, 3}};
  gui.SetSkin(skin);
  gui.BeginFrame();
  gui.HorizontalSlider({10, 10, 100, 20}, 0.5f, 0, 1);
  gui.EndFrame();
  const CoreGui::Call* slider = gui.FindAll(Kind::Slider).at(0);
  EXPECT_EQ(slider->frame, 21u);
  EXPECT_EQ(slider->style.frame.thumb, 22u);
}

// Pictures by path, as the game's resources would give them.
TextureId FakePictures(std::string_view path, std::string& why) {
  static const std::map<std::string, TextureId, std::less<>> known = {
      {"ui/skin/Button", 1}, {"ui/skin/ButtonHover", 2}, {"ui/skin/ButtonPressed", 3},
      {"ui/skin/Track", 4},  {"ui/skin/Thumb", 5},        {"ui/skin/Check", 6}};  // lives for the process
  const auto it = known.find(path);
  if (it != known.end()) return it->second;
  why = "no resource '" + std::string(path) + "'";
  return kNoTexture;
}

TEST(GuiSkinPicturesTest, StylesNamePicturesAndBordersAndFromCopiesThem) {
  GuiSkin skin;
  std::string error;
  ASSERT_TRUE(ParseGuiSkin(R"({"styles": {
      "button": {"image": "ui/skin/Button", "hoverImage": "ui/skin/ButtonHover",
                 "pressedImage": "ui/skin/ButtonPressed", "border": [6, 6, 5, 7]},
      "slider": {"image": "ui/skin/Track", "thumbImage": "ui/skin/Thumb", "border": 3},
      "toggle": {"image": "ui/skin/Button", "checkImage": "ui/skin/Check"},
      "bigButton": {"from": "button", "fontSize": 18}}})",
                           "skin.json", skin, error, FakePictures))
      << error;
  EXPECT_EQ(skin.button.frame, (GuiFrame{1, 2, 3, 0, 0, {6, 6, 5, 7}}));
  EXPECT_EQ(skin.slider.frame, (GuiFrame{4, 0, 0, 5, 0, {3, 3, 3, 3}}));
  EXPECT_EQ(skin.toggle.frame.check, 6u);
  EXPECT_EQ(skin.Find("bigButton")->frame, skin.button.frame);
  EXPECT_EQ(skin.box.frame, GuiFrame{});  // a style without pictures keeps the flat look
}

TEST(GuiSkinPicturesTest, WithoutALoaderPathsAreCheckedButNotResolved) {
  GuiSkin skin;
  std::string error;
  ASSERT_TRUE(ParseGuiSkin(R"({"styles": {"button": {"image": "ui/skin/Anything", "border": 4}}})", "skin.json",
                           skin, error))
      << error;
  EXPECT_EQ(skin.button.frame.normal, kNoTexture);
  EXPECT_EQ(skin.button.frame.border, (RectOffset{4, 4, 4, 4}));
}

TEST(GuiSkinPicturesTest, BadPictureFieldsNameTheFileTheStyleAndTheField) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"styles": {"button": {"image": 3}}})",
       "skin.json: styles.button.image: expected a picture's resource path, such as \"ui/skin/Button\", found an integer (3)"},
      {R"({"styles": {"button": {"hoverImage": ""}}})",
       "skin.json: styles.button.hoverImage: expected a picture's resource path"},
      {R"({"styles": {"slider": {"thumbImage": "ui/skin/Nothing"}}})",
       "skin.json: styles.slider.thumbImage: expected a picture under the content root (no resource "
       "'ui/skin/Nothing'), found the string \"ui/skin/Nothing\""},
      {R"({"styles": {"toggle": {"checkImage": ["ui/skin/Check"]}}})",
       "skin.json: styles.toggle.checkImage: expected a picture's resource path"},
      {R"({"styles": {"box": {"border": -2}}})",
       "skin.json: styles.box.border: expected a border in texture pixels, 0 or more on each side"},
      {R"({"styles": {"box": {"border": [1, 2, 3]}}})", "skin.json: styles.box.border: expected [left, right, top, bottom]"},
      {R"({"styles": {"box": {"border": "wide"}}})", "skin.json: styles.box.border: expected a padding"},
  };
  for (const Case& c : cases) {
    GuiSkin skin = GuiSkin::Default();
    skin.button.fontSize = 99;
    std::string error;
    EXPECT_FALSE(ParseGuiSkin(c.json, "skin.json", skin, error, FakePictures)) << c.json;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(skin.button.fontSize, 99);  // untouched
  }
}

// The game's skin through the game's resources: every picture it names
// exists, and every border leaves a middle to stretch, so a frame repainted
// with another size without its border following shows here.
TEST(GuiSkinPicturesTest, TheShippedSkinFindsItsPicturesAndItsBordersFitThem) {
  Engine engine(EngineOptions{REDOUBT_CONTENT_DIR});
  GuiSkin skin;
  std::string error;
  ASSERT_TRUE(LoadGuiSkin(engine.resources(), "ui/skin", skin, error)) << error;
  const Renderer& renderer = engine.renderer();
  for (const GuiStyle* style : {&skin.box, &skin.button, &skin.toggle, &skin.slider, &skin.textField,
                                skin.Find("tooltip")}) {
    ASSERT_NE(style, nullptr);
    const GuiFrame& f = style->frame;
    EXPECT_NE(f.normal, kNoTexture) << style->name;
    for (TextureId id : {f.normal, f.hover, f.pressed, f.thumb}) {
      if (!id) continue;
      const Texture* t = renderer.GetTexture(id);
      ASSERT_NE(t, nullptr) << style->name;
      EXPECT_LT(f.border.left + f.border.right, static_cast<float>(t->width)) << style->name << " " << t->name;
      EXPECT_LT(f.border.top + f.border.bottom, static_cast<float>(t->height)) << style->name << " " << t->name;
    }
  }
  EXPECT_NE(skin.button.frame.hover, kNoTexture);
  EXPECT_NE(skin.button.frame.pressed, kNoTexture);
  EXPECT_NE(skin.slider.frame.thumb, kNoTexture);
  EXPECT_NE(skin.toggle.frame.check, kNoTexture);
  for (const char* cursor : {"ui/cursor/Pointer", "ui/cursor/Hostile", "ui/cursor/Friendly"}) {
    const Texture* t = engine.resources().LoadTexture(cursor, &error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->height, 32);
  }
}

}  // namespace
}  // namespace rd
