#include "level/services/interface_settings.h"

#include "level/services/level_statics.h"
#include "platform/host/preferences.h"

namespace rd {

RD_PROCESS_STATIC_UNHASHED(int, InterfaceSettings::fastForwardSpeed, 0);
RD_PROCESS_STATIC_UNHASHED(int, InterfaceSettings::guiScalePercent, 100);
RD_PROCESS_STATIC_UNHASHED(bool, InterfaceSettings::colourBlindPalette, false);

// TODO(look): everything below.
void InterfaceSettings::Load(Preferences& prefs) {}
void InterfaceSettings::Save(Preferences& prefs) {}
glm::vec4 InterfaceSettings::HpBarColor() { return {0, 1, 0, 1}; }
glm::vec4 InterfaceSettings::ShieldBarColor() { return {0, 0.5f, 1, 1}; }
glm::vec4 InterfaceSettings::RangeRingColor() { return {0, 1, 0, 0.4f}; }
glm::vec4 InterfaceSettings::TileAvailableColor() { return {0, 1, 0, 0.5f}; }
glm::vec4 InterfaceSettings::TileUnavailableColor() { return {1, 0, 0, 0.5f}; }

}  // namespace rd
