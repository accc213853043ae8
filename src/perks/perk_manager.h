// The level's perk manager: it assembles the level's perk catalogue, answers
// whether a perk is available, unlocks perks (checking and spending their
// cost) and turns each applied perk into its effect: running totals for all
// towers, per-tower tables by prefabID, cost reductions, one-off life and
// resource gains, life and resource regeneration routines, the wave-cleared
// life bonus, energy figures of the ability manager, and new towers and
// abilities through the build and ability managers.
//
// Towers read the totals through units/tower_perk_lookup.h (installed here)
// and hear tower changes through units/tower_perk_events.h (raised here);
// resource gains read their groups in level/services/resource_gain_perks.h
// (written here). A resource-gain perk's one value is its group's chance:
// the group's per-kind figures apply only on a draw below that chance, so a
// perk that left it at 0 would never pay out. It draws nothing and shows no message: the interface
// listens to the events below. Life goes through the level controller's face
// (level/services/level_life.h), which sits above this floor.
#pragma once

#include <string>
#include <vector>

#include "perks/perk.h"
#include "perks/tower_value.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class PerkManager final : public Component {
  RD_COMPONENT(PerkManager)
 public:
  // ---- designer field / state ----
  // Before the first frame: the level's own perk settings (ID, enableInlvl,
  // unlocked). From then on: the catalogue, in file order.
  std::vector<Perk> allPerkList;

  static void Describe(Fields<PerkManager>& f);

  // ---- totals: level statics (level_statics.h), 0 and empty when a scene
  // loads and again when a manager is created, so a restarted level starts
  // from its own granted perks and never compounds the last attempt's. ----
  static int allTowerLevelBonus;
  static float allTowerHPBuffModifier;  // fraction of the tower's base HP added
  static float allTowerHPBuffValue;     // flat HP added
  static float allTowerAttackBuffModifier;
  static float allTowerAttackBuffValue;
  static float allTowerDefBuffModifier;  // fraction of damage removed
  static float allTowerDefBuffValue;     // flat damage removed
  static float allTowerCriticalChance;
  static float allTowerCriticalDmgValue;
  static float allTowerCriticalDmgModifier;
  // Per resource kind.
  static std::vector<float> allCostReductionModifier;
  static std::vector<int> allCostReductionValue;
  static std::vector<float> buildCostReductionModifier;
  static std::vector<int> buildCostReductionValue;
  static std::vector<float> upgradeCostReductionModifier;
  static std::vector<int> upgradeCostReductionValue;
  static float lifeBonusWaveClearChance;
  static float lifeBonusWaveClearMin;
  static float lifeBonusWaveClearMax;
  static int perkPoint;  // applications this level, pre-unlocked ones included

  // Per-tower tables; lookups use the first entry whose ID is the prefabID.
  static std::vector<TowerValue> towerLevelBonusList;
  static std::vector<TowerValue> towerBuffHPList;
  static std::vector<TowerValue> towerBuffAttackList;
  static std::vector<TowerValue> towerBuffDefenceList;
  static std::vector<TowerValue> towerBuffRangeList;
  static std::vector<TowerValue> towerCriticalChanceList;
  static std::vector<TowerValue> towerCriticalDamageList;
  static std::vector<TowerValue> towerBuildCostReducList;
  static std::vector<TowerValue> towerUpgradeCostReducList;
  static std::vector<TowerValue> towerStunList;
  static std::vector<TowerValue> towerSlowList;

  // Published before the first frame; null once that manager is destroyed.
  static Ref<PerkManager> perkManager;

  // ---- events: process statics; a listener holds a Subscription. The tower
  // events are raised on units/tower_perk_events.h. ----
  static Event<const std::string&> onPerkUnlockedE;  // the perk's name
  static Event<const Perk&> onNewTowerE;
  static Event<int> onRegenLifeE;  // life gained
  static Event<const std::vector<int>&> onRegenResourceE;
  static Event<int> onLifeBonusWaveClearedE;
  static Event<const Perk&> onNewAbilityE;

  // ---- unlocking (ID is a catalogue position) ----
  static bool Unlock(int ID);
  static void UnlockPerk(Perk& perk);
  static std::vector<Perk>* GetAllPerks();  // null without a manager
  static Perk* GetPerk(int ID);             // null outside the catalogue
  static int GetTotalPerkCount();
  static int GetFirstAvailabelID();

  // ---- lookups by a tower's prefabID (0 / empty without an entry) ----
  static int GetTowerLevelBonus(int prefabID);
  static float GetTowerBuffHPVal(int prefabID);
  static float GetTowerBuffHPMod(int prefabID);
  static float GetTowerBuffAttVal(int prefabID);
  static float GetTowerBuffAttMod(int prefabID);
  static float GetTowerBuffDefVal(int prefabID);
  static float GetTowerBuffDefMod(int prefabID);
  static float GetTowerRangeExVal(int prefabID);
  static float GetTowerRangeExMod(int prefabID);
  static float GetTowerCritDamageVal(int prefabID);
  static float GetTowerCritDamageMod(int prefabID);
  static float GetTowerCritChance(int prefabID);
  static std::vector<float> GetTowerBuildCostReducVal(int prefabID);
  static std::vector<float> GetTowerBuildCostReducMod(int prefabID);
  static std::vector<float> GetTowerUpgradeCostReducVal(int prefabID);
  static std::vector<float> GetTowerUpgradeCostReducMod(int prefabID);
  static std::vector<float> GetTowerStun(int prefabID);
  static std::vector<float> GetTowerSlow(int prefabID);
  static std::vector<float> GetTotalBuildCostReductionModifier(int prefabID);
  static std::vector<float> GetTotalBuildCostReductionValue(int prefabID);
  static std::vector<float> GetAllBuildCostReductionModifier();
  static std::vector<float> GetAllBuildCostReductionValue();
  static std::vector<float> GetAllUpgradeCostReductionModifier();
  static std::vector<float> GetAllUpgradeCostReductionValue();

  // ---- table arithmetic ----
  static void UpdateTowerValue(TowerValue& towerVal, const std::vector<float>& addition, _ModifierType type);
  static void UpdateTowerValueResource(TowerValue& towerVal, const std::vector<float>& addition,
                                       _ModifierType type);
  static void CopyListValueFloat(const std::vector<float>& src, std::vector<float>& tgt);
  // Halves round to the even neighbour.
  static void CopyListValueInt(const std::vector<float>& src, std::vector<int>& tgt);

  // Every total and table back to neutral, and the per-resource arrays sized
  // to the level's resource kinds (the level controller calls this when a
  // level has no perk manager).
  static void InitResourceModifier();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  // ---- private state (perk_manager.cpp) ----
 private:
  void OnWaveCleared(int waveID);
  // The audio manager sits below this floor and cannot subscribe itself.
  void ForwardUnlockToAudio(const std::string& name);
  Routine LifeRegenRoutine(std::vector<float> v);
  Routine ResourceRegenRoutine(std::vector<float> v, std::vector<float> r);
};

}  // namespace rd
