// A shot in flight towards a unit. For now only what the unit core needs:
// the attack record it carries, so a unit can sum the damage flying at it.
// The shot itself (flight, hit, return to the pool) comes later; this
// component moves nothing and hits nothing.
#pragma once

#include "platform/core/component.h"
#include "units/attack_info.h"

namespace rd {

class ShootObject : public Component {
  RD_COMPONENT(ShootObject)
 public:
  AttackInfo attInfo;

  const AttackInfo& GetAttackInfo() const { return attInfo; }
};

}  // namespace rd
