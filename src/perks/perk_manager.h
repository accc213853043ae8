// The level's perk manager. So far only the running totals and per-tower
// lookups the unit core reads when it sets a tower's HP, defence and critical
// figures, all neutral: the catalogue, unlocking, the per-tower tables and
// the perk events come with the perk system. Until then every lookup answers
// the value that changes nothing (0 for modifiers and values alike; a tower's
// HP factor is 1 + modifier).
#pragma once

#include "platform/core/component.h"

namespace rd {

class PerkManager final : public Component {
  RD_COMPONENT(PerkManager)
 public:
  // Totals for all towers. Level statics (level_statics.h): 0 when a scene
  // loads, and the level's perks add to them.
  static float allTowerHPBuffModifier;  // fraction of the tower's base HP added
  static float allTowerHPBuffValue;     // flat HP added
  static float allTowerDefBuffModifier;  // fraction of damage removed
  static float allTowerDefBuffValue;     // flat damage removed
  static float allTowerCriticalChance;
  static float allTowerCriticalDmgModifier;
  static float allTowerCriticalDmgValue;

  // Per-tower lookups by the tower's prefabID.
  static float GetTowerBuffHPVal(int prefabID) { return 0; }
  static float GetTowerBuffHPMod(int prefabID) { return 0; }
  static float GetTowerBuffDefMod(int prefabID) { return 0; }
  static float GetTowerBuffDefVal(int prefabID) { return 0; }

  // TODO: size the per-resource gain and cost-reduction arrays to the level's
  // resource kinds; there are no such arrays until the perk totals exist.
  static void InitResourceModifier() {}
};

}  // namespace rd
