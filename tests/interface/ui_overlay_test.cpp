// The effect texts over a headless engine: which announcements show under
// the two switches, their colour, shadow and rectangle, and their rise and
// fade until they leave after about two thirds of a second.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/ui_overlay.h"
#include "level/services/effect_overlay.h"
#include "level/services/level_statics.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_headless.h"
#include "platform/render/camera.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

using Kind = HeadlessGui::CallKind;

// A bare engine with a main camera and one UIOverlay. Static level state is reset on both sides of
// a test, the second time while the engine member is still alive.
class UIOverlayTest : public ::testing::Test {
 protected:
  UIOverlayTest() : engine(EngineOptions{REDOUBT_CONTENT_DIR}) {
    LevelStatics::ResetAll();
    // The cast is to a reference, so an engine with any other GUI throws here instead of leaving a
    // null pointer.
    gui = &dynamic_cast<HeadlessGui&>(engine.gui());
    Object* c = engine.CreateObject("Camera");
    c->AddComponent<Camera>()->main = true;
    c->transform().SetPosition({0, 0, -10});
    overlay = engine.CreateObject("Overlays")->AddComponent<UIOverlay>();
    // The overlay gets one frame to start before a test announces anything.
    engine.RunFrame();
  }
  ~UIOverlayTest() override { LevelStatics::ResetAll(); }

  Engine engine;
  HeadlessGui* gui = nullptr;
  UIOverlay* overlay = nullptr;
};

struct ShowCase {
  const char* name;
  bool damageOn, gainOn;
  int type;
  bool shown;
};
// GoogleTest calls this for failure messages; without it the struct would be printed as raw bytes.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class UIOverlayShowTest : public UIOverlayTest, public ::testing::WithParamInterface<ShowCase> {};

// In all rows but DamageOn the two switches are set opposite to each other, so an overlay that
// read the wrong one would fail.
const ShowCase kShowCases[] = {
    {"DamageOffByDefault", false, true, EffectOverlay::kDamage, false},
    {"DamageOn", true, true, EffectOverlay::kDamage, true},
    {"GainOnByDefault", false, true, EffectOverlay::kResourceGain, true},
    {"GainOff", true, false, EffectOverlay::kResourceGain, false},
};

TEST_P(UIOverlayShowTest, EachKindShowsOnlyUnderItsSwitch) {
  const ShowCase& c = GetParam();
  overlay->enableDamageOverlay = c.damageOn;
  overlay->enableRscGainOverlay = c.gainOn;
  // Constructing the temporary is the announcement itself; the test keeps no object.
  EffectOverlay(glm::vec3(0), "17", c.type);
  engine.RunFrame();
  EXPECT_EQ(gui->FindLabel("17") != nullptr, c.shown);
  // A refused text is not stored at all, rather than stored and left undrawn.
  EXPECT_EQ(overlay->effectOverlayList.size(), c.shown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UIOverlayShowTest, ::testing::ValuesIn(kShowCases),
                         [](const ::testing::TestParamInfo<ShowCase>& i) { return std::string(i.param.name); });

TEST_F(UIOverlayTest, AGainIsDrawnLightGreyOverABlackShadowCentredAboveItsPoint) {
  EffectOverlay(glm::vec3(0), "+5");
  engine.RunFrame();
  const auto labels = gui->FindAll(Kind::Label);
  // One text makes two labels. The shadow is drawn first so that the text lies over it, hence
  // front() is the shadow and back() the text in these tests.
  ASSERT_EQ(labels.size(), 2u);
  const HeadlessGui::Call& shadow = *labels[0];
  const HeadlessGui::Call& text = *labels[1];
  // The origin is the middle of the screen; the text box hangs below the
  // point (GUI y grows downwards), 100 x 40, and rises a little per frame.
  EXPECT_NEAR(text.rect.x, 350, 1e-3);
  // The screen centre is (400, 240), so a box 100 wide centred on it starts at x = 350. The slack
  // of 3 in y allows for the first frame's rise.
  EXPECT_NEAR(text.rect.y, 240, 3);
  EXPECT_FLOAT_EQ(text.rect.w, 100);
  EXPECT_FLOAT_EQ(text.rect.h, 40);
  EXPECT_FLOAT_EQ(shadow.rect.x, text.rect.x + 2);
  EXPECT_FLOAT_EQ(shadow.rect.y, text.rect.y + 2);
  EXPECT_EQ(glm::vec3(shadow.style.textColor), glm::vec3(0));
  EXPECT_NEAR(text.style.textColor.r, 0.95f, 1e-6);
  EXPECT_NEAR(text.style.textColor.g, 0.95f, 1e-6);
  EXPECT_EQ(text.style.fontSize, 16);
  EXPECT_EQ(text.style.fontStyle, FontStyle::Bold);
  EXPECT_EQ(text.style.alignment, TextAnchor::UpperCenter);
}

TEST_F(UIOverlayTest, AnAnnouncersOwnColourIsKept) {
  EffectOverlay(glm::vec3(0), "-3", glm::vec4(1, 0, 0, 1), EffectOverlay::kResourceGain);
  engine.RunFrame();
  const HeadlessGui::Call* text = gui->FindAll(Kind::Label).back();
  EXPECT_EQ(glm::vec3(text->style.textColor), glm::vec3(1, 0, 0));
}

TEST_F(UIOverlayTest, ATextRisesFadesAndLeavesAfterTwoThirdsOfASecond) {
  EffectOverlay(glm::vec3(0), "+5");
  engine.RunFrame();
  const float y0 = gui->FindAll(Kind::Label).back()->rect.y;
  // The starting alpha comes from the shadow, and both labels are measured against it below.
  const float a0 = gui->FindAll(Kind::Label).front()->style.textColor.a;
  // At 0.4 seconds the text must still be there, though fainter. The further 0.3 bring the total
  // to 0.7, just past two thirds of a second.
  test::RunSeconds(engine, 0.4);
  const auto labels = gui->FindAll(Kind::Label);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_LT(labels.back()->rect.y, y0 - 5);  // 0.6 units up
  EXPECT_LT(labels.front()->style.textColor.a, a0 - 0.5f);
  EXPECT_LT(labels.back()->style.textColor.a, a0 - 0.5f);
  test::RunSeconds(engine, 0.3);
  EXPECT_TRUE(gui->FindAll(Kind::Label).empty());
  EXPECT_TRUE(overlay->effectOverlayList.empty());
}

TEST_F(UIOverlayTest, AnOverlaySwitchedOffHearsNothing) {
  overlay->object().SetActive(false);
  EffectOverlay(glm::vec3(0), "+5");
  // No frame runs before this check, so the announcement must be ignored at the moment it is made.
  EXPECT_TRUE(overlay->effectOverlayList.empty());
}

}  // namespace
}  // namespace rd
