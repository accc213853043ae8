// The interface settings: what the preferences hold reads back, bad values
// read as the defaults, and the palette reaches an HP bar and the tile
// marker as soon as it changes.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "building/build_test_support.h"
#include "level/services/interface_settings.h"
#include "platform/host/preferences.h"
#include "platform/render/mesh_renderer.h"
#include "units/unit_creep.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

// The settings are process statics; every test leaves them as it found them.
class SettingsGuard {
 public:
  // Copies the current values on construction, so it has to be created before a test changes any
  // setting.
  SettingsGuard()
      : speed_(InterfaceSettings::fastForwardSpeed),
        scale_(InterfaceSettings::guiScalePercent),
        palette_(InterfaceSettings::colourBlindPalette) {}
  // A destructor also runs when a failed ASSERT leaves the test early, so changed settings cannot
  // leak into the next test.
  ~SettingsGuard() {
    InterfaceSettings::fastForwardSpeed = speed_;
    InterfaceSettings::guiScalePercent = scale_;
    InterfaceSettings::colourBlindPalette = palette_;
  }

 private:
  int speed_, scale_;
  bool palette_;
};

// The palette flag is stored as an integer, 1 for on.
TEST(InterfaceSettingsTest, SaveWritesAllThreeAndLoadReadsThemBack) {
  SettingsGuard guard;
  std::unique_ptr<Preferences> prefs = CreateMemoryPreferences();
  InterfaceSettings::fastForwardSpeed = 8;
  InterfaceSettings::guiScalePercent = 150;
  InterfaceSettings::colourBlindPalette = true;
  InterfaceSettings::Save(*prefs);
  EXPECT_EQ(prefs->GetInt("FastForwardSpeed"), 8);
  EXPECT_EQ(prefs->GetInt("GuiScale"), 150);
  EXPECT_EQ(prefs->GetInt("ColourBlindPalette"), 1);

  // Overwrites the statics with other values, so the checks after Load pass only if all three
  // really come from the preferences.
  InterfaceSettings::fastForwardSpeed = 0;
  InterfaceSettings::guiScalePercent = 100;
  InterfaceSettings::colourBlindPalette = false;
  InterfaceSettings::Load(*prefs);
  EXPECT_EQ(InterfaceSettings::fastForwardSpeed, 8);
  EXPECT_EQ(InterfaceSettings::guiScalePercent, 150);
  EXPECT_TRUE(InterfaceSettings::colourBlindPalette);
}

// A bad value falls back to its own default and leaves the others alone: a scale of 99 reads as
// 100 while the stored speed of 3 survives.
TEST(InterfaceSettingsTest, MissingAndOutOfRangeValuesReadAsTheDefaults) {
  struct Case {
    const char* name;
    int speed, scale, palette;  // stored; -99 leaves the key out
  };
  const Case cases[] = {
      {"nothing stored", -99, -99, -99},
      {"speed not a choice", 5, 100, 0},
      {"speed negative", -3, 100, 0},
      {"scale too small", 3, 99, 0},
      {"scale too large", 3, 201, 0},
      {"palette not 0 or 1", 3, 100, 2},
  };
  for (const Case& c : cases) {
    SettingsGuard guard;
    std::unique_ptr<Preferences> prefs = CreateMemoryPreferences();
    if (c.speed != -99) prefs->SetInt("FastForwardSpeed", c.speed);
    if (c.scale != -99) prefs->SetInt("GuiScale", c.scale);
    if (c.palette != -99) prefs->SetInt("ColourBlindPalette", c.palette);
    // None of these is a default, so a Load that merely skipped a bad or missing key would leave
    // them standing and fail.
    InterfaceSettings::fastForwardSpeed = 16;
    InterfaceSettings::guiScalePercent = 175;
    InterfaceSettings::colourBlindPalette = true;
    InterfaceSettings::Load(*prefs);
    // 3 is the one valid speed in the table; a missing key, 5 and -3 must all read as 0.
    const bool speedBad = c.speed != 3;
    EXPECT_EQ(InterfaceSettings::fastForwardSpeed, speedBad ? 0 : 3) << c.name;
    // Out of range means the default, not the nearest limit: 201 becomes 100, not 200.
    EXPECT_EQ(InterfaceSettings::guiScalePercent, 100) << c.name;
    EXPECT_FALSE(InterfaceSettings::colourBlindPalette) << c.name;
  }
  // A string where a number belongs reads as the default too.
  SettingsGuard guard;
  std::unique_ptr<Preferences> prefs = CreateMemoryPreferences();
  // The later SetInt on the same key replaces this string, so the upper limit is tested on the
  // same store.
  prefs->SetString("GuiScale", "150");
  InterfaceSettings::guiScalePercent = 175;
  InterfaceSettings::Load(*prefs);
  EXPECT_EQ(InterfaceSettings::guiScalePercent, 100);
  // The extremes are allowed.
  prefs->SetInt("GuiScale", 200);
  InterfaceSettings::Load(*prefs);
  EXPECT_EQ(InterfaceSettings::guiScalePercent, 200);
}

TEST(InterfacePaletteTest, TheDefaultPaletteIsTheShippedLookAndTheSafeOneSwapsGreenAndRed) {
  SettingsGuard guard;
  InterfaceSettings::colourBlindPalette = false;
  // The creeps' HP bars (content/Creeps/*.json) and the tile marker's tints.
  EXPECT_EQ(InterfaceSettings::HpBarColor(), glm::vec4(0.3f, 0.95f, 0.35f, 1));
  EXPECT_EQ(InterfaceSettings::ShieldBarColor(), glm::vec4(0.35f, 0.7f, 1, 1));
  // Only red, green and blue are compared, because the marker keeps the alpha of its own template.
  EXPECT_EQ(glm::vec3(InterfaceSettings::TileAvailableColor()), glm::vec3(0, 1, 0));
  EXPECT_EQ(glm::vec3(InterfaceSettings::TileUnavailableColor()), glm::vec3(1, 0, 0));

  InterfaceSettings::colourBlindPalette = true;
  const glm::vec4 hp = InterfaceSettings::HpBarColor();
  EXPECT_GT(hp.b, hp.g);  // blue, not green
  const glm::vec4 bad = InterfaceSettings::TileUnavailableColor();
  EXPECT_GT(bad.r, 0.8f);  // orange: red with half as much green, no blue
  EXPECT_GT(bad.g, 0.4f);
  EXPECT_LT(bad.b, 0.2f);
  const glm::vec4 ring = InterfaceSettings::RangeRingColor();
  EXPECT_GT(ring.b, ring.r);
  // HP and shield must still differ, by more than hue: the shield is near white.
  const glm::vec4 shield = InterfaceSettings::ShieldBarColor();
  // The blue HP colour sums to 0.2 + 0.55 + 1 = 1.75, so the shield's channels must add up to more
  // than 2.55 out of a possible 3.
  EXPECT_GT(shield.r + shield.g + shield.b, hp.r + hp.g + hp.b + 0.8f);
}

// The guard is a fixture member, so it saves the settings before the test body runs and restores
// them before the BuildTest base is torn down.
class PaletteReaders : public test::BuildTest {
 protected:
  SettingsGuard guard;
  test::NeutralWorld neutral;
};

TEST_F(PaletteReaders, AShownHPBarTakesThePaletteEveryFrame) {
  InterfaceSettings::colourBlindPalette = false;
  UnitCreep* c = test::MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
    Object* bar = engine.CreateObject("HP");
    bar->AddComponent<MeshRenderer>()->color = glm::vec4(1, 0, 1, 1);  // a designer's colour, replaced
    bar->transform().SetParent(&u.transform(), false);
    bar->transform().SetLocalPosition(glm::vec3(0, 2, 0));
    u.HPAttribute.overlayHP = bar;
  });
  c->ApplyDamage(2);
  engine.RunFrame();
  // The renderer is fetched once and read again after the toggle, which shows that the existing
  // bar is recoloured without further damage.
  MeshRenderer* r = c->HPAttribute.overlayHP->GetComponent<MeshRenderer>();
  EXPECT_EQ(r->color, InterfaceSettings::HpBarColor());
  InterfaceSettings::colourBlindPalette = true;  // the options page's toggle
  engine.RunFrame();
  // Compared with literal numbers rather than HpBarColor(), so this also pins the alternative
  // palette's exact blue.
  EXPECT_EQ(r->color, glm::vec4(0.2f, 0.55f, 1, 1));
}

TEST_F(PaletteReaders, TheTileMarkerTakesThePaletteWhenPlaced) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) {
    m.platforms = {slab};
    m.tileIndicatorMode = _TileIndicatorMode::All;
  });
  // The crate makes one spot unavailable; the frame after it is placed comes before any indicator
  // is set.
  Object* crate = engine.CreateObject("Crate");
  crate->AddComponent<SphereCollider>();
  crate->transform().SetPosition(glm::vec3(1.5f, 0.3f, 0));
  engine.RunFrame();
  struct Case {
    bool colourBlind;
    glm::vec3 at;
    glm::vec4 expected;
  };
  // The first point lies beside the crate at x = 1.5, the second on the opposite side of the slab,
  // where nothing stands.
  const glm::vec3 taken(1.2f, 0.1f, 0.3f), free(-1.2f, 0.1f, 0.3f);
  // The fourth component of the expected colours is a filler that is never compared; alpha has its
  // own check in the loop.
  const Case cases[] = {
      {false, free, {0, 1, 0, 0}},
      {false, taken, {1, 0, 0, 0}},
      {true, free, {0.35f, 0.7f, 0.95f, 0}},
      {true, taken, {0.95f, 0.6f, 0.05f, 0}},
  };
  for (const Case& c : cases) {
    // The palette has to change before SetIndicator. No frame runs in between, so the new tint
    // must come from the placing call itself.
    InterfaceSettings::colourBlindPalette = c.colourBlind;
    BuildManager::SetIndicator(Screen(c.at));
    Object* marker = Marker("indicator2");
    // Stops the test here, since the lines below go through this pointer.
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->activeSelf());
    const glm::vec4 color = marker->GetComponent<MeshRenderer>()->color;
    EXPECT_EQ(glm::vec3(color), glm::vec3(c.expected));
    EXPECT_FLOAT_EQ(color.a, 0.35f);  // the marker template's, whatever the palette
  }
}

}  // namespace
}  // namespace rd
