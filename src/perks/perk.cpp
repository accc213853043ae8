/*
 * Holds a perk's own rules: shaping a record to its type, checking and spending its costs, and
 * telling why it cannot be taken yet. SetType looks the type up in a constant table, then sizes
 * `value` and sets the enable flags from that row. Availability reads the level's manager, the
 * wave counter and the perk points, while costs go through the current tower level hooks. Unlock
 * tests neither availability nor funds, so a caller asks IsAvailable and HaveSufficientResource
 * first.
 */
#include "perks/perk.h"

#include "perks/perk_manager.h"
#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "units/tower_level_hooks.h"
#include "waves/spawn_manager.h"

namespace rd {

// These names are separate from the catalogue's XML attributes, which PerkReader matches itself
// (`iconUL` for iconUnlocked, `repeat` for repeatable), so a rename here does not change what a
// catalogue may contain.
void Perk::Describe(Fields<Perk>& f) {
  f.Add("ID", &Perk::ID);
  f.Add("name", &Perk::name);
  f.Add("desp", &Perk::desp);
  f.Add("icon", &Perk::icon);
  f.Add("iconUnavailable", &Perk::iconUnavailable);
  f.Add("iconUnlocked", &Perk::iconUnlocked);
  f.Add("iconName", &Perk::iconName);
  f.Add("iconUnavailableName", &Perk::iconUnavailableName);
  f.Add("iconUnlockedName", &Perk::iconUnlockedName);
  f.Add("type", &Perk::type);
  f.Add("costs", &Perk::costs);
  f.Add("levelMin", &Perk::levelMin);
  f.Add("waveMin", &Perk::waveMin);
  f.Add("perkMin", &Perk::perkMin);
  f.Add("prereq", &Perk::prereq);
  f.Add("modTypeVal", &Perk::modTypeVal);
  f.Add("modTypeRsc", &Perk::modTypeRsc);
  f.Add("value", &Perk::value);
  f.Add("rsc", &Perk::rsc);
  f.Add("towerID", &Perk::towerID);
  f.Add("abilityID", &Perk::abilityID);
  f.Add("abilitySID", &Perk::abilitySID);
  f.Add("abilityGroup", &Perk::abilityGroup);
  f.Add("repeatable", &Perk::repeatable);
  f.Add("unlocked", &Perk::unlocked);
  f.Add("enableInlvl", &Perk::enableInlvl);
  f.Add("valueCount", &Perk::valueCount);
  f.Add("enableTower", &Perk::enableTower);
  f.Add("enableAbility", &Perk::enableAbility);
  f.Add("enableAbilityS", &Perk::enableAbilityS);
  f.Add("enableAbilityGroup", &Perk::enableAbilityGroup);
  f.Add("enableRsc", &Perk::enableRsc);
  f.Add("enableModTypeVal", &Perk::enableModTypeVal);
  f.Add("enableModTypeRsc", &Perk::enableModTypeRsc);
}

void PerkGroup::Describe(Fields<PerkGroup>& f) {
  f.Add("label", &PerkGroup::label);
  f.Add("itemCount", &PerkGroup::itemCount);
}

namespace {

// What a type uses besides `value`: the editor's view of the record, and
// what the perk window shows. Indexed by the type number.
struct TypeUse {
  int valueCount;
  bool tower, ability, abilityGroup, rsc, modTypeVal, modTypeRsc;
};

// Rows must stay in the order of _PerkType, since the number is the index: TowerCritical is 5, and
// row 5 asks for two values and nothing else. A row too many fails to compile, but a missing one
// is silently filled with zeros and false.
constexpr TypeUse kTypeUse[kPerkTypeCount] = {
    {0, true, false, false, false, false, false},   // TowerUnlockNew
    {1, false, false, false, false, false, false},  // TowerBuildLevelBonus
    {1, false, false, false, false, true, false},   // TowerBuffHP
    {1, false, false, false, false, true, false},   // TowerBuffAttack
    {1, false, false, false, false, true, false},   // TowerBuffDef
    {2, false, false, false, false, false, false},  // TowerCritical
    {1, false, false, false, false, false, false},  // TowerCriticalChance
    {1, false, false, false, false, true, false},   // TowerCriticalDamage
    {0, false, false, false, true, false, true},    // TowerAllCostReduction
    {0, false, false, false, true, false, true},    // TowerBuildCostReduction
    {0, false, false, false, true, false, true},    // TowerUpgradeCostReduction
    {1, false, false, false, false, true, false},   // LifeIncreaseCap
    {1, false, false, false, false, true, false},   // LifeBonus
    {3, false, false, false, false, false, false},  // LifeBonusWaveCleared
    {3, false, false, false, false, false, false},  // LifeRegen
    {0, false, false, false, true, false, false},   // ResourceBonus
    {2, false, false, false, true, false, false},   // ResourceGeneration
    {1, false, false, false, true, false, true},    // ResourceGain
    {1, false, false, false, true, false, true},    // ResourceGainCreepKilled
    {1, false, false, false, true, false, true},    // ResourceGainWaveCleared
    {1, false, false, false, true, false, true},    // ResourceGainResourceTower
    {1, true, false, false, false, false, false},   // SpecificTowerLevelBonus
    {1, true, false, false, false, true, false},    // SpecificTowerBuffHP
    {1, true, false, false, false, true, false},    // SpecificTowerBuffAttack
    {1, true, false, false, false, true, false},    // SpecificTowerBuffDef
    {1, true, false, false, false, true, false},    // SpecificTowerBuffRange
    {2, true, false, false, false, false, false},   // SpecificTowerCritical
    {1, true, false, false, false, false, false},   // SpecificTowerCriticalChance
    {1, true, false, false, false, true, false},    // SpecificTowerCriticalDamage
    {0, true, false, false, true, false, true},     // SpecificTowerAllCostReduction
    {0, true, false, false, true, false, true},     // SpecificTowerBuildCostReduction
    {0, true, false, false, true, false, true},     // SpecificTowerUpgradeCostReduction
    {2, true, false, false, false, false, false},   // SpecificTowerStun
    {2, true, false, false, false, false, false},   // SpecificTowerSlow
    {1, false, false, false, false, false, false},  // EnergyRegenRate
    {1, false, false, false, false, true, false},   // EnergyIncreaseCap
    {1, false, false, false, false, true, false},   // EnergyCostReduction
    {2, false, false, false, false, true, false},   // EnergyGainCreepKilled
    {2, false, false, false, false, true, false},   // EnergyGainWaveCleared
    {0, false, true, false, false, false, false},   // AbilityUnlockNew
    {1, false, false, true, false, true, false},    // AbilityCost
    {1, false, false, true, false, true, false},    // AbililyCooldown
};

// Keeps the leading entries; new ones are 0. A negative length is taken as
// none, so no caller can make the list throw.
template <typename T>
void Resize(std::vector<T>& list, int n) {
  // {5, 3} resized to 3 becomes {5, 3, 0}; resized to 1 it becomes {5}.
  const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
  if (list.size() != want) list.resize(want, T{});
}

}  // namespace

// Changing the type keeps the leading values: going from LifeRegen (3 values) to TowerBuffHP (1)
// leaves value[0] and drops the other two. `rsc` and `costs` keep their lengths. The catalogue
// parser assigns `type` directly, so records read from a file do not pass through here.
void Perk::SetType(_PerkType t) {
  type = t;
  const int number = static_cast<int>(t);
  // A stored number can lie outside the table, such as 42 or -1. It has no row, so the value count
  // and flags stay as they were.
  if (number >= 0 && number < kPerkTypeCount) {
    const TypeUse& use = kTypeUse[number];
    SetValueCount(use.valueCount);
    enableTower = use.tower;
    enableAbility = use.ability;
    // Replacing an ability is a choice made per perk, not per type, so each known type starts with
    // it off. Set enableAbilityS and abilitySID after this call, or they are lost.
    enableAbilityS = false;
    enableAbilityGroup = use.abilityGroup;
    enableRsc = use.rsc;
    enableModTypeVal = use.modTypeVal;
    enableModTypeRsc = use.modTypeRsc;
    abilitySID = -1;
  } else if (!enableAbilityS) {
    abilitySID = -1;
  }
  // Runs for known and unknown types alike, so no group IDs outlive a cleared flag.
  if (!enableAbilityGroup) abilityGroup.clear();
}

void Perk::SetValueCount(int n) {
  valueCount = n;
  Resize(value, n);
}

void Perk::UpdateCostListLength(int n) { Resize(costs, n); }
void Perk::UpdateRscListLength(int n) { Resize(rsc, n); }

bool Perk::RequireResource() const {
  // One positive entry is enough: {0, 5} gives true, while {0, 0}, an empty list or negative
  // entries alone give false.
  for (int c : costs)
    if (c > 0) return true;
  return false;
}

bool Perk::HaveSufficientResource() const { return TowerLevelHooks::Current().HaveSufficientResource(costs); }

void Perk::Unlock() {
  if (unlocked) return;
  // A repeatable perk stays unmarked, so each call gets past the check above and spends again: two
  // calls with costs {10} spend {10} twice.
  if (!repeatable) unlocked = true;
  TowerLevelHooks::Current().SpendResource(costs);
}

// The first failing test decides the code, so a perk with a locked prerequisite that is also too
// early reports 1, not 2. Costs, enableInlvl and the perk's own unlocked flag play no part in the
// answer.
int Perk::IsAvailable() const {
  // The catalogue is the level's manager's list; without a manager no
  // prerequisite can be met.
  const PerkManager* manager = PerkManager::perkManager.get();
  for (int position : prereq) {
    // Positions index allPerkList and are not perk IDs; in a list of 3 the last valid one is 2.
    // The bounds are tested before the element is read.
    if (!manager || position < 0 || position >= static_cast<int>(manager->allPerkList.size())) return 1;
    if (!manager->allPerkList[static_cast<size_t>(position)].unlocked) return 1;
  }
  // Both minimums are inclusive: with waveMin 5, wave 4 gives 2 and wave 5 goes on to the perk
  // points.
  if (SpawnManager::GetCurrentWaveID() < waveMin) return 2;
  if (PerkManager::perkPoint < perkMin) return 3;
  return 0;
}

}  // namespace rd
