// The player's interface settings from the options page: the fast-forward
// speed, the GUI scale and the colour-blind-safe palette, and the colours
// that palette chooses for HP bars, range rings and the tile indicator. They
// persist in the preferences (platform/host/preferences.h) under
// "FastForwardSpeed" (3, 8 or 16; absent: the level's own), "GuiScale" (100
// to 200, percent) and "ColourBlindPalette" (0 or 1).
//
// It owns these values only; the options page writes them, the interface,
// the GUI, the HP bars, the range rings and the tile indicator read them.
// They change what is seen, not what happens, so they stay out of the state
// hash (the fast-forward speed only takes effect through the time scale,
// which is state).
#pragma once

#include <glm/vec4.hpp>

namespace rd {

class Preferences;

struct InterfaceSettings {
  // Process statics (level_statics.h): settings live as long as the program.
  static int fastForwardSpeed;   // 0: the level's own
  static int guiScalePercent;    // [100, 200]
  static bool colourBlindPalette;

  static constexpr int kFastForwardChoices[] = {3, 8, 16};

  // Reads the three settings; a missing or out-of-range value reads as the
  // default.
  static void Load(Preferences& prefs);
  // Writes the three and saves the preferences.
  static void Save(Preferences& prefs);

  // ---- the palette (both variants stay readable on the game's ground) ----
  static glm::vec4 HpBarColor();
  static glm::vec4 ShieldBarColor();
  static glm::vec4 RangeRingColor();
  static glm::vec4 TileAvailableColor();
  static glm::vec4 TileUnavailableColor();
};

}  // namespace rd
