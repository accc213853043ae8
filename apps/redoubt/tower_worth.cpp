/*
 * Scores a tower by two separate, stateless figures: strength from its stat, and a weighting from
 * the creeps seen so far. Combining them is left to the caller.
 */
#include "apps/redoubt/tower_worth.h"

#include <algorithm>

#include "level/services/damage_table.h"
#include "units/tower_stat.h"
#include "units/unit_tower.h"

namespace rd {

using TowerType = UnitTower::_TowerType;

float TowerStrength(const UnitTower& t, const TowerStat& s) {
  if (s.cooldown <= 0) return 0;
  float hit = 0.5f * (s.damageMin + s.damageMax);
  // Half the effect's total counts: modifier1 4 over 3 s at 0.5 s intervals makes 24, so 12 joins
  // the hit.
  if (s.dot.duration > 0 && s.dot.interval > 0) hit += s.dot.modifier1 * s.dot.duration / s.dot.interval * 0.5f;
  float dps = hit / s.cooldown;
  if (t.type == TowerType::AOETower) dps *= 2.5f;
  else if (t.type == TowerType::DirectionalAOETower) dps *= 2.0f;
  else if (s.aoeRadius > 0) dps *= 1.5f;
  // Added after the area factor, which therefore does not scale it; the stun factor below does.
  if (s.slow.slowFactor > 0 && s.slow.duration > 0) dps += 6 * s.slow.slowFactor;
  if (s.stun.chance > 0) dps *= 1 + s.stun.chance;
  return dps;
}

float TowerEffectiveness(const UnitTower& t, const std::map<int, double>& armourSeen, double flyingSeen,
                         double groundSeen) {
  double total = 0, weighted = 0;
  for (const auto& [armour, n] : armourSeen) {
    total += n;
    weighted += n * DamageTable::GetModifier(armour, t.damageType);
  }
  // With no sightings the average would be 0/0, so armour 0 stands in.
  const float armourFactor = total > 0 ? static_cast<float>(weighted / total) : DamageTable::GetModifier(0, t.damageType);
  const double seen = flyingSeen + groundSeen;
  // Until the first flyer shows, a player expects a few anyway.
  const float flyShare = seen > 0 ? static_cast<float>(std::max(0.1, flyingSeen / seen)) : 0.15f;
  // Other target modes keep 1; after 20 ground sightings and no flyers, Ground gets 0.9 and Air
  // 0.1.
  float aim = 1;
  if (t.targetMode == UnitTower::_TargetMode::Ground) aim = 1 - flyShare;
  if (t.targetMode == UnitTower::_TargetMode::Air) aim = flyShare;
  return armourFactor * aim;
}

}  // namespace rd
