#include "perks/perk_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(PerkManager)

float PerkManager::allTowerHPBuffModifier = 0;
float PerkManager::allTowerHPBuffValue = 0;
float PerkManager::allTowerDefBuffModifier = 0;
float PerkManager::allTowerDefBuffValue = 0;
float PerkManager::allTowerCriticalChance = 0;
float PerkManager::allTowerCriticalDmgModifier = 0;
float PerkManager::allTowerCriticalDmgValue = 0;

}  // namespace rd
