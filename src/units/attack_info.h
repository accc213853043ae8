// What one attack carries to its target, worked out by the attacker when it
// fires. Only the HP damage exists so far: the unit core sums it over the
// shots in flight to tell whether a unit is as good as dead. The rest of the
// record (shield damage, effects, critical and instant-kill outcomes) comes
// with tower hit resolution.
#pragma once

namespace rd {

struct AttackInfo {
  float dmgHP = 0;  // HP damage the attack will do on arrival
};

}  // namespace rd
