#include "perks/perk_manager.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"
#include "units/tower_perk_lookup.h"

namespace rd {

RD_REGISTER_COMPONENT(PerkManager)

RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalChance, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgValue, 0);

namespace {

// The unit core reads the perk totals through this view of the statics.
class PerkManagerLookup final : public TowerPerkLookup {
 public:
  float AllTowerHPBuffModifier() const override { return PerkManager::allTowerHPBuffModifier; }
  float AllTowerHPBuffValue() const override { return PerkManager::allTowerHPBuffValue; }
  float AllTowerDefBuffModifier() const override { return PerkManager::allTowerDefBuffModifier; }
  float AllTowerDefBuffValue() const override { return PerkManager::allTowerDefBuffValue; }
  float TowerBuffHPVal(int id) const override { return PerkManager::GetTowerBuffHPVal(id); }
  float TowerBuffHPMod(int id) const override { return PerkManager::GetTowerBuffHPMod(id); }
  float TowerBuffDefMod(int id) const override { return PerkManager::GetTowerBuffDefMod(id); }
  float TowerBuffDefVal(int id) const override { return PerkManager::GetTowerBuffDefVal(id); }
};

// Process lifetime, installed before main: the perk statics are process
// statics too, so the view is valid whether or not a level has a manager.
const PerkManagerLookup lookup;
const bool installed = (TowerPerkLookup::Install(&lookup), true);

}  // namespace

}  // namespace rd
