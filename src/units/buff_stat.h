// A support buff: what a support tower or a supporting creep adds to the
// units in its range while they stay there. A plain record, copied into the
// buffed unit's list; the id tells buffs from different sources apart.
#pragma once

#include "platform/core/component.h"

namespace rd {

struct BuffStat {
  int buffID = 0;
  float damageBuff = 0;    // fraction of damage added
  float cooldownBuff = 0;  // fraction of cooldown removed
  float rangeBuff = 0;     // fraction of range added
  float regenHP = 0;       // HP healed per game second

  static void Describe(Fields<BuffStat>& f);
  bool operator==(const BuffStat&) const = default;
};

}  // namespace rd
