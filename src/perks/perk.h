// One perk of the level's tech tree: what it does (`type` and its numbers),
// what it costs, when it becomes available (wave and perk-count minimums,
// prerequisite perks by catalogue position), and whether the level offers
// it and has it unlocked. The catalogue list owns the records.
//
// It knows the record's own rules (SetType, resizing, the cost check and
// spend, the availability code) and nothing about what an unlocked perk
// changes: the perk manager applies effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "units/modifier_type.h"

namespace rd {

struct Texture;

// The catalogue files store these by number; a number above 41 is kept as
// read and does nothing when unlocked.
enum class _PerkType : int32_t {
  TowerUnlockNew = 0,
  TowerBuildLevelBonus = 1,
  TowerBuffHP = 2,
  TowerBuffAttack = 3,
  TowerBuffDef = 4,
  TowerCritical = 5,
  TowerCriticalChance = 6,
  TowerCriticalDamage = 7,
  TowerAllCostReduction = 8,
  TowerBuildCostReduction = 9,
  TowerUpgradeCostReduction = 10,
  LifeIncreaseCap = 11,
  LifeBonus = 12,
  LifeBonusWaveCleared = 13,
  LifeRegen = 14,
  ResourceBonus = 15,
  ResourceGeneration = 16,
  ResourceGain = 17,
  ResourceGainCreepKilled = 18,
  ResourceGainWaveCleared = 19,
  ResourceGainResourceTower = 20,
  SpecificTowerLevelBonus = 21,
  SpecificTowerBuffHP = 22,
  SpecificTowerBuffAttack = 23,
  SpecificTowerBuffDef = 24,
  SpecificTowerBuffRange = 25,
  SpecificTowerCritical = 26,
  SpecificTowerCriticalChance = 27,
  SpecificTowerCriticalDamage = 28,
  SpecificTowerAllCostReduction = 29,
  SpecificTowerBuildCostReduction = 30,
  SpecificTowerUpgradeCostReduction = 31,
  SpecificTowerStun = 32,
  SpecificTowerSlow = 33,
  EnergyRegenRate = 34,
  EnergyIncreaseCap = 35,
  EnergyCostReduction = 36,
  EnergyGainCreepKilled = 37,
  EnergyGainWaveCleared = 38,
  AbilityUnlockNew = 39,
  AbilityCost = 40,
  AbililyCooldown = 41,
};
inline constexpr int kPerkTypeCount = 42;

struct Perk {
  int ID = 0;
  std::string name;
  std::string desp;
  const Texture* icon = nullptr;
  const Texture* iconUnavailable = nullptr;
  const Texture* iconUnlocked = nullptr;
  std::string iconName;
  std::string iconUnavailableName;
  std::string iconUnlockedName;
  _PerkType type = _PerkType::TowerUnlockNew;
  std::vector<int> costs{0};  // per resource kind
  int levelMin = 0;  // not read from files, not used by the rules
  int waveMin = 0;
  int perkMin = 0;
  std::vector<int> prereq;  // catalogue positions
  _ModifierType modTypeVal = _ModifierType::value;
  _ModifierType modTypeRsc = _ModifierType::value;
  std::vector<float> value;
  std::vector<float> rsc;  // per resource kind
  int towerID = -1;     // a tower's prefabID
  int abilityID = -1;   // an ability's catalogue ID
  int abilitySID = -1;  // the ability it replaces, with enableAbilityS
  std::vector<int> abilityGroup;  // catalogue IDs
  bool repeatable = false;
  bool unlocked = false;
  bool enableInlvl = true;
  int valueCount = 0;
  bool enableTower = false;
  bool enableAbility = false;
  bool enableAbilityS = false;
  bool enableAbilityGroup = false;
  bool enableRsc = false;
  bool enableModTypeVal = false;
  bool enableModTypeRsc = false;

  static void Describe(Fields<Perk>& f);

  // The type number as stored (it may be above the last kind).
  int TypeNumber() const { return static_cast<int>(type); }
  // value[i] / rsc[i], or 0 past the end: a short list from a file reads as zeros.
  float Value(size_t i) const { return i < value.size() ? value[i] : 0.0f; }
  float Rsc(size_t i) const { return i < rsc.size() ? rsc[i] : 0.0f; }

  void SetType(_PerkType t);
  void SetValueCount(int n);
  void UpdateCostListLength(int n);
  void UpdateRscListLength(int n);
  bool RequireResource() const;
  bool HaveSufficientResource() const;
  // Marks it unlocked (unless repeatable) and spends its costs; nothing when
  // it is already unlocked.
  void Unlock();
  // 0 available; 1 a prerequisite is locked (or names no perk of the
  // catalogue); 2 below waveMin; 3 below perkMin.
  int IsAvailable() const;
  Perk Clone() const { return *this; }
};

// A heading row of the perk window and how many perks stand under it.
struct PerkGroup {
  std::string label;
  int itemCount = 0;

  static void Describe(Fields<PerkGroup>& f);
};

}  // namespace rd

RD_ENUM_NAMES(rd::_PerkType, "TowerUnlockNew", "TowerBuildLevelBonus", "TowerBuffHP", "TowerBuffAttack",
              "TowerBuffDef", "TowerCritical", "TowerCriticalChance", "TowerCriticalDamage",
              "TowerAllCostReduction", "TowerBuildCostReduction", "TowerUpgradeCostReduction", "LifeIncreaseCap",
              "LifeBonus", "LifeBonusWaveCleared", "LifeRegen", "ResourceBonus", "ResourceGeneration",
              "ResourceGain", "ResourceGainCreepKilled", "ResourceGainWaveCleared", "ResourceGainResourceTower",
              "SpecificTowerLevelBonus", "SpecificTowerBuffHP", "SpecificTowerBuffAttack",
              "SpecificTowerBuffDef", "SpecificTowerBuffRange", "SpecificTowerCritical",
              "SpecificTowerCriticalChance", "SpecificTowerCriticalDamage", "SpecificTowerAllCostReduction",
              "SpecificTowerBuildCostReduction", "SpecificTowerUpgradeCostReduction", "SpecificTowerStun",
              "SpecificTowerSlow", "EnergyRegenRate", "EnergyIncreaseCap", "EnergyCostReduction",
              "EnergyGainCreepKilled", "EnergyGainWaveCleared", "AbilityUnlockNew", "AbilityCost",
              "AbililyCooldown")
