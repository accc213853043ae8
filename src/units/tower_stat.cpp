/*
 * Lists the fields of a tower level by name for the field system and makes the copy used for new
 * levels. Describe and Clone each spell out the fields by hand and nothing checks one against the
 * other, so a new field has to be considered in both.
 */
#include "units/tower_stat.h"

#include "platform/animation/animation.h"

namespace rd {

// Each entry ties a name to a member, so renaming a member in the code can leave its described
// name unchanged.
void TowerStat::Describe(Fields<TowerStat>& f) {
  f.Add("costs", &TowerStat::costs);
  f.Add("damageMin", &TowerStat::damageMin);
  f.Add("damageMax", &TowerStat::damageMax);
  f.Add("cooldown", &TowerStat::cooldown);
  f.Add("clipSize", &TowerStat::clipSize);
  f.Add("reloadDuration", &TowerStat::reloadDuration);
  f.Add("range", &TowerStat::range);
  f.Add("aoeRadius", &TowerStat::aoeRadius);
  f.Add("stun", &TowerStat::stun);
  f.Add("crit", &TowerStat::crit);
  f.Add("slow", &TowerStat::slow);
  f.Add("dot", &TowerStat::dot);
  f.Add("buff", &TowerStat::buff);
  f.Add("incomes", &TowerStat::incomes);
  f.Add("instantKill", &TowerStat::instantKill);
  f.Add("damageShieldOnly", &TowerStat::damageShieldOnly);
  f.Add("shieldBreaker", &TowerStat::shieldBreaker);
  f.Add("shieldPiercing", &TowerStat::shieldPiercing);
  f.Add("buildDuration", &TowerStat::buildDuration);
  f.Add("shootObject", &TowerStat::shootObject);
  f.Add("barrelObject", &TowerStat::barrelObject);
  f.Add("turretObject", &TowerStat::turretObject);
  f.Add("baseObject", &TowerStat::baseObject);
  f.Add("baseSkinnedMeshObj", &TowerStat::baseSkinnedMeshObj);
  f.Add("turretSkinnedMeshObj", &TowerStat::turretSkinnedMeshObj);
  f.Add("turretFireAnimationObj", &TowerStat::turretFireAnimationObj);
  f.Add("turretFireAnimationBody", &TowerStat::turretFireAnimationBody);
  f.Add("turretFireAnimation", &TowerStat::turretFireAnimation);
  f.Add("baseFireAnimationObj", &TowerStat::baseFireAnimationObj);
  f.Add("baseFireAnimationBody", &TowerStat::baseFireAnimationBody);
  f.Add("baseFireAnimation", &TowerStat::baseFireAnimation);
}

TowerStat TowerStat::Clone() const {
  // Starts from a default record, so whatever is not assigned below keeps its default. An empty
  // shootObject has a meaning of its own: the level keeps the previous level's shot.
  TowerStat c;
  // Vectors are copied by value, so changing a price in the copy leaves the source level alone.
  c.costs = costs;
  c.damageMin = damageMin;
  c.damageMax = damageMax;
  c.cooldown = cooldown;
  c.clipSize = clipSize;
  c.reloadDuration = reloadDuration;
  c.range = range;
  c.aoeRadius = aoeRadius;
  c.stun = stun.Clone();
  // Critical::Clone resets the record it is called on; this one stays as it is.
  Critical critCopy = crit;
  c.crit = critCopy.Clone();
  c.slow = slow.Clone();
  c.dot = dot.Clone();
  c.buff = buff;
  c.incomes = incomes;
  c.instantKill = instantKill.Clone();
  c.shieldBreaker = shieldBreaker;
  c.shieldPiercing = shieldPiercing;
  c.buildDuration = buildDuration;
  // From here on references are copied, not the objects behind them: both levels name the same
  // model parts and animation bodies, and a change made to such an object shows through both.
  c.barrelObject = barrelObject;
  c.turretObject = turretObject;
  c.baseObject = baseObject;
  c.baseSkinnedMeshObj = baseSkinnedMeshObj;
  c.turretSkinnedMeshObj = turretSkinnedMeshObj;
  c.turretFireAnimationObj = turretFireAnimationObj;
  c.turretFireAnimationBody = turretFireAnimationBody;
  c.turretFireAnimation = turretFireAnimation;
  c.baseFireAnimationObj = baseFireAnimationObj;
  c.baseFireAnimationBody = baseFireAnimationBody;
  c.baseFireAnimation = baseFireAnimation;
  return c;
}

}  // namespace rd
