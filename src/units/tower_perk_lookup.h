// What perks add to a tower's HP and defence, as the unit core reads it.
//
// The perk manager sits on a floor above the units (it unlocks towers and
// abilities), so the unit core cannot include it; instead the perk manager
// installs an implementation of this interface and the units ask through it.
// With nothing installed every answer is the neutral one (0), so units built
// without a perk system behave as if no perk were unlocked. The installed
// object is not owned here and must outlive its use (the perk manager's is a
// process-lifetime static).
#pragma once

namespace rd {

class TowerPerkLookup {
 public:
  virtual ~TowerPerkLookup() = default;

  // Totals for all towers.
  virtual float AllTowerHPBuffModifier() const { return 0; }  // fraction of base HP added
  virtual float AllTowerHPBuffValue() const { return 0; }     // flat HP added
  virtual float AllTowerDefBuffModifier() const { return 0; }  // fraction of damage removed
  virtual float AllTowerDefBuffValue() const { return 0; }     // flat damage removed

  // Per-tower figures by the tower's prefabID.
  virtual float TowerBuffHPVal(int prefabID) const { return 0; }
  virtual float TowerBuffHPMod(int prefabID) const { return 0; }
  virtual float TowerBuffDefMod(int prefabID) const { return 0; }
  virtual float TowerBuffDefVal(int prefabID) const { return 0; }

  // The installed lookup, or the neutral one.
  static const TowerPerkLookup& Current();
  // Null puts the neutral lookup back.
  static void Install(const TowerPerkLookup* lookup);

 private:
  // Process static (level_statics.h): whatever the perk system installed.
  static const TowerPerkLookup* installed_;
};

}  // namespace rd
