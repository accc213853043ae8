// A support buff: what a support tower, a supporting creep or an ability adds
// to the units in its range while they stay there. A plain record: a creep
// copies it into its list, a tower keeps a pointer to the giver's record (a
// giver applies its record once); the id tells buffs from different sources
// apart. In an ability's buff the three fractions may be flat amounts
// instead, as the ability's modifier type says.
#pragma once

#include "platform/core/component.h"

namespace rd {

struct BuffStat {
  int buffID = 0;
  float damageBuff = 0.1f;    // fraction of damage added
  float cooldownBuff = 0.1f;  // fraction of cooldown removed
  float rangeBuff = 0.1f;     // fraction of range added
  float regenHP = 1;          // HP healed per game second

  static void Describe(Fields<BuffStat>& f);
  bool operator==(const BuffStat&) const = default;
};

}  // namespace rd
