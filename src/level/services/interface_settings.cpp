#include "level/services/interface_settings.h"

#include "level/services/level_statics.h"
#include "platform/host/preferences.h"

namespace rd {

RD_PROCESS_STATIC_UNHASHED(int, InterfaceSettings::fastForwardSpeed, 0);
RD_PROCESS_STATIC_UNHASHED(int, InterfaceSettings::guiScalePercent, 100);
RD_PROCESS_STATIC_UNHASHED(bool, InterfaceSettings::colourBlindPalette, false);

namespace {

constexpr const char* kFastForwardKey = "FastForwardSpeed";
constexpr const char* kGuiScaleKey = "GuiScale";
constexpr const char* kPaletteKey = "ColourBlindPalette";

// The default palette is the look the content gave the HP bars
// (content/Creeps/*.json), the tile markers (build_manager.cpp) and the
// rings. The colour-blind-safe one trades green against red for blue against
// orange, which deuteranopes and protanopes tell apart; its shield bar goes
// near-white, since the HP bar takes the blue.
struct Palette {
  glm::vec4 hp, shield, ring, tileAvailable, tileUnavailable;
};
// The tiles' alpha is the marker template's (IndicatorSquare, 0.35); only
// their colour is the palette's.
constexpr Palette kDefaultPalette{
    {0.3f, 0.95f, 0.35f, 1}, {0.35f, 0.7f, 1, 1}, {0, 1, 0, 0.4f}, {0, 1, 0, 0.35f}, {1, 0, 0, 0.35f}};
constexpr Palette kColourBlindPalette{
    {0.2f, 0.55f, 1, 1}, {0.93f, 0.93f, 0.93f, 1}, {0.6f, 0.85f, 1, 0.4f}, {0.35f, 0.7f, 0.95f, 0.35f},
    {0.95f, 0.6f, 0.05f, 0.35f}};

const Palette& Current() { return InterfaceSettings::colourBlindPalette ? kColourBlindPalette : kDefaultPalette; }

}  // namespace

void InterfaceSettings::Load(Preferences& prefs) {
  // A key holding something else, or nothing, reads as the fallback.
  const int speed = prefs.GetInt(kFastForwardKey, 0);
  fastForwardSpeed = 0;
  for (int choice : kFastForwardChoices)
    if (speed == choice) fastForwardSpeed = speed;
  const int scale = prefs.GetInt(kGuiScaleKey, 100);
  guiScalePercent = scale >= 100 && scale <= 200 ? scale : 100;
  const int palette = prefs.GetInt(kPaletteKey, 0);
  colourBlindPalette = palette == 1;
}

void InterfaceSettings::Save(Preferences& prefs) {
  // 0, the level's own speed, is not a choice and so reads back as itself.
  prefs.SetInt(kFastForwardKey, fastForwardSpeed);
  prefs.SetInt(kGuiScaleKey, guiScalePercent);
  prefs.SetInt(kPaletteKey, colourBlindPalette ? 1 : 0);
  prefs.Save();
}

glm::vec4 InterfaceSettings::HpBarColor() { return Current().hp; }
glm::vec4 InterfaceSettings::ShieldBarColor() { return Current().shield; }
glm::vec4 InterfaceSettings::RangeRingColor() { return Current().ring; }
glm::vec4 InterfaceSettings::TileAvailableColor() { return Current().tileAvailable; }
glm::vec4 InterfaceSettings::TileUnavailableColor() { return Current().tileUnavailable; }

}  // namespace rd
