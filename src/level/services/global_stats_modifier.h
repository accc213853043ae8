// Global multipliers on unit figures, one place for a difficulty knob: the
// damage dealt each way between towers and creeps, full HP and full shield of
// each side, and creep movement. They start at 1 and no rule changes them at
// run time; the unit core applies the HP, shield and damage factors, creeps
// the movement factor.
#pragma once

namespace rd {

class GlobalStatsModifier {
 public:
  // Process statics, like settings (level_statics.h).
  static float TowerToCreepDmg;  // damage dealt to creeps
  static float CreepToTowerDmg;  // damage dealt to towers
  static float TowerHP;
  static float CreepHP;
  static float TowerShield;
  static float CreepShield;
  static float CreepMoveSpd;
};

}  // namespace rd
