// The perk changes a tower re-reads its figures on: the perk manager (floors
// above) raises these when a perk of a tower kind is applied, and every
// active tower whose kind the change names folds it into its own figures.
// The events live on the towers' floor because the towers subscribe to them
// and must not include the perk system.
//
// The payload is the part of a perk that towers read. It is raised and
// handled synchronously; nothing keeps it.
#pragma once

#include <vector>

#include "platform/core/event.h"
#include "units/modifier_type.h"

namespace rd {

struct TowerPerkChange {
  int perkType = 0;  // the perk's kind, as the perk catalogue numbers it
  int towerID = -1;  // the tower kind (prefabID) a specific perk is for
  _ModifierType modTypeVal = _ModifierType::value;
  std::vector<float> value;  // the perk's values
  std::vector<float> rsc;    // per resource kind, for cost perks
};

struct TowerPerkEvents {
  // The perk kinds the HP handler tells apart (the catalogue's numbering).
  static constexpr int kTowerBuffHP = 2;
  static constexpr int kSpecificTowerBuffHP = 22;

  // Process statics (level_statics.h); a listener holds a Subscription.
  static Event<const TowerPerkChange&> onBuffAllTowerHPE;
  static Event<const TowerPerkChange&> onBuffTowerHPE;
  static Event<const TowerPerkChange&> onBuffTowerAttE;
  static Event<const TowerPerkChange&> onBuffTowerDefE;
  static Event<const TowerPerkChange&> onBuffTowerRangeE;
  static Event<const TowerPerkChange&> onBuffTowerCritE;
  static Event<const TowerPerkChange&> onBuffTowerCritChanceE;
  static Event<const TowerPerkChange&> onBuffTowerCritDamageE;
  static Event<const TowerPerkChange&> onBuildCostReducE;
  static Event<const TowerPerkChange&> onUpgradeCostReducE;
  static Event<const TowerPerkChange&> onStunE;
  static Event<const TowerPerkChange&> onSlowE;
};

}  // namespace rd
