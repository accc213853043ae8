// A hit worked out in advance: when the level computes damage before the hit,
// a turret works out what its shot will do as it fires (how much reaches HP
// and how much the shield, whether it kills outright or breaks the shield,
// which effects follow) and the shot applies it on arrival. The unit core
// sums `dmgHP` over the shots flying at a unit to tell whether it is as good
// as dead.
//
// The effect records point into the firing tower's current records: they
// are read when the shot lands and must not be changed through this record
// (a unit applies its own copy). A record outlives neither its tower's level
// nor the tower; a shot whose tower is gone applies none.
#pragma once

#include "units/unit_effects.h"

namespace rd {

struct AttackInfo {
  int damageType = 0;     // damage table id of the attack
  float dmgHP = 0;        // damage that will reach HP
  float dmgShield = 0;    // damage that will reach the shield
  bool critical = false;  // carried; towers leave it false
  bool instantKill = false;
  bool breakShield = false;
  const Stun* stun = nullptr;  // none when the stun does not apply
  const Slow* slow = nullptr;
  const Dot* dot = nullptr;
};

}  // namespace rd
