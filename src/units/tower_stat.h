// One level of a tower: its price, damage, timing, range, effect records,
// support buff, income, shield rules, build time, shot template and model
// parts. A tower holds one for its base level and one per upgrade level, in
// two upgrade lines; its current figures are derived from them (unit_tower.h).
//
// A plain record with value semantics. Clone is the designer's copy used when
// an upgrade list is lengthened; it shares the model and animation
// references and leaves `damageShieldOnly` and `shootObject` at their
// defaults. The record never touches a tower.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"
#include "units/buff_stat.h"
#include "units/unit_effects.h"

namespace rd {

class Animation;
class Object;

struct TowerStat {
  std::vector<int> costs = {0};  // per resource kind: build price (base) or upgrade price
  float damageMin = 5;
  float damageMax = 5;
  float cooldown = 1;       // game seconds between attacks
  int clipSize = 5;         // shots per clip; 0 or less: unlimited
  float reloadDuration = 1;  // game seconds
  float range = 10;          // world units
  float aoeRadius = 0;       // splash radius; 0 or less: single target
  Stun stun;
  Critical crit;
  Slow slow;
  Dot dot;
  BuffStat buff;
  std::vector<int> incomes = {0};  // per resource kind, per cooldown
  InstantKill instantKill;
  bool damageShieldOnly = false;
  float shieldBreaker = 0;   // chance 0..1
  float shieldPiercing = 0;  // see the hit rules
  float buildDuration = 1;   // game seconds
  Ref<Object> shootObject;   // none keeps the previous level's
  Ref<Object> barrelObject, turretObject, baseObject;  // model parts of this level
  Ref<Object> baseSkinnedMeshObj, turretSkinnedMeshObj;
  Ref<Object> turretFireAnimationObj;
  Ref<Animation> turretFireAnimationBody;
  AnimationClipPtr turretFireAnimation;
  Ref<Object> baseFireAnimationObj;
  Ref<Animation> baseFireAnimationBody;
  AnimationClipPtr baseFireAnimation;

  static void Describe(Fields<TowerStat>& f);

  TowerStat Clone() const;
};

}  // namespace rd
