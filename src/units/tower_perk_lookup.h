// What perks add to towers (HP, defence, attack, critical hits, range,
// stun and slow, costs, starting level), as the units read it.
//
// The perk manager sits on a floor above the units (it unlocks towers and
// abilities), so the unit core cannot include it; instead the perk manager
// installs an implementation of this interface and the units ask through it.
// With nothing installed every answer is the neutral one (0), so units built
// without a perk system behave as if no perk were unlocked. The installed
// object is not owned here and must outlive its use (the perk manager's is a
// process-lifetime static).
#pragma once

#include <vector>

namespace rd {

class TowerPerkLookup {
 public:
  virtual ~TowerPerkLookup() = default;

  // Totals for all towers.
  virtual float AllTowerHPBuffModifier() const { return 0; }  // fraction of base HP added
  virtual float AllTowerHPBuffValue() const { return 0; }     // flat HP added
  virtual float AllTowerDefBuffModifier() const { return 0; }  // fraction of damage removed
  virtual float AllTowerDefBuffValue() const { return 0; }     // flat damage removed

  virtual float AllTowerAttackBuffModifier() const { return 0; }  // fraction of damage added
  virtual float AllTowerAttackBuffValue() const { return 0; }     // flat damage added
  virtual float AllTowerCriticalChance() const { return 0; }
  virtual float AllTowerCriticalDmgModifier() const { return 0; }
  virtual float AllTowerCriticalDmgValue() const { return 0; }
  virtual int AllTowerLevelBonus() const { return 0; }
  // Per resource kind: the all-tower and the upgrade-only reductions added
  // (fractions, flat amounts). Empty: nothing to reduce.
  virtual std::vector<float> AllUpgradeCostReductionModifier() const { return {}; }
  virtual std::vector<float> AllUpgradeCostReductionValue() const { return {}; }

  // Per-tower figures by the tower's prefabID.
  virtual float TowerBuffHPVal(int prefabID) const { return 0; }
  virtual float TowerBuffHPMod(int prefabID) const { return 0; }
  virtual float TowerBuffDefMod(int prefabID) const { return 0; }
  virtual float TowerBuffDefVal(int prefabID) const { return 0; }
  virtual float TowerBuffAttMod(int prefabID) const { return 0; }
  virtual float TowerBuffAttVal(int prefabID) const { return 0; }
  virtual float TowerRangeExMod(int prefabID) const { return 0; }
  virtual float TowerRangeExVal(int prefabID) const { return 0; }
  virtual float TowerCritChance(int prefabID) const { return 0; }
  virtual float TowerCritDamageMod(int prefabID) const { return 0; }
  virtual float TowerCritDamageVal(int prefabID) const { return 0; }
  virtual int TowerLevelBonus(int prefabID) const { return 0; }
  // Per resource kind. Build: every reduction that applies to this tower's
  // build price (all-tower, build-only and its own), summed.
  virtual std::vector<float> TotalBuildCostReductionModifier(int prefabID) const { return {}; }
  virtual std::vector<float> TotalBuildCostReductionValue(int prefabID) const { return {}; }
  // Upgrade: this tower's own part only (the all-tower part is above).
  virtual std::vector<float> TowerUpgradeCostReducMod(int prefabID) const { return {}; }
  virtual std::vector<float> TowerUpgradeCostReducVal(int prefabID) const { return {}; }
  // [chance, duration] and [duration, factor] once a perk set them; any
  // other length means none.
  virtual std::vector<float> TowerStun(int prefabID) const { return {}; }
  virtual std::vector<float> TowerSlow(int prefabID) const { return {}; }

  // The installed lookup, or the neutral one.
  static const TowerPerkLookup& Current();
  // Null puts the neutral lookup back.
  static void Install(const TowerPerkLookup* lookup);

 private:
  // Process static (level_statics.h): whatever the perk system installed.
  static const TowerPerkLookup* installed_;
};

}  // namespace rd
